// createMacbatch() of the npm package: the page's interface (createMacbatch of
// web/macbatch-api.js, which stands above this text in each entry) under the
// names of the Python module. Nothing here makes, checks or prints an address:
// every answer is the page's, so a seed gives the bytes macbatch-cli prints.

// The text of a batch's bytes, which are ASCII: Node.js makes it from Latin-1
// (the same for ASCII) several times faster than a TextDecoder checks UTF-8.
const asciiText = typeof Buffer === 'function'
  ? (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('latin1')
  : (bytes) => new TextDecoder().decode(bytes);

// The lines of a batch's text. Every address of one format has the same
// width, and cutting at it takes half the time of split() on a million lines.
function linesOfBatch(text) {
  const width = text.indexOf('\n') + 1;
  if (width === 0 || text.length % width !== 0) return text === '' ? [] : text.slice(0, -1).split('\n');
  const lines = new Array(text.length / width);
  for (let i = 0, at = 0; at < text.length; ++i, at += width) lines[i] = text.substring(at, at + width - 1);
  return lines;
}

async function createMacbatchForPrograms(moduleOptions) {
  const page = await createMacbatch(moduleOptions);
  const batchOptions = ['seed', 'pool', 'exclude', 'distinct', 'format', 'lower', 'shard'];

  function request(count, options, known) {
    if (count === undefined) throw new page.MacbatchError('count', 'a batch needs a count');
    const o = options === undefined || options === null ? {} : options;
    if (typeof o !== 'object') throw new page.MacbatchError('options', 'the options are an object');
    for (const name of Object.keys(o)) {
      // The page refuses what it does not know; the list is shorter here, where the answer is addresses.
      if (known && !known.includes(name)) {
        throw new page.MacbatchError(name, `'${name}' is not an option (${known.join(', ')})`);
      }
    }
    return {...o, count};
  }

  return {
    MacbatchError: page.MacbatchError,
    // The addresses, one string each, as macbatch-cli prints them one a line.
    batch(count, options) {
      const run = page.start(request(count, options, batchOptions));
      try {
        run.step(run.count);
        return linesOfBatch(asciiText(run.printView({})));
      } finally {
        run.close();
      }
    },
    // The same batch as one text in any of the page's layouts (joined, wrapped, JSON, with vendors).
    text: (count, options) => page.batch(request(count, options, null)),
    lookup: (address) => page.owner(address),
    vendors: (filter) => page.vendors(filter),
  };
}
