// createMacbatch(): the page's interface to the compiled batch layer, and
// anyone else's. Appended after emscripten's module code, whose factory
// createMacbatchModule it wraps.
//
//   const mb = await createMacbatch();
//   mb.batch({count: 5, seed: 42, pool: {vendor: 'intel'}, format: 'hyphen', lower: true});
//   mb.lookup('00:1B:63:84:45:E6');   // ['00:1B:63:84:45:E6\tApple, Inc.']
//
// A request that cannot be met throws a MacbatchError whose `field` names the
// option at fault: 'count', 'pool', 'vendor', 'prefixes', 'exclude', 'seed',
// 'shard', 'format', 'separator', 'prefix' or 'suffix'.
//
// shard: 'K/N' or [K, N], with a seed: part K of N disjoint parts of the
// seeded batch, as macbatch-cli --shard K/N makes it.

class MacbatchError extends Error {
  constructor(field, message) {
    super(message);
    this.name = 'MacbatchError';
    this.field = field;
  }
}

async function createMacbatch(moduleOptions) {
  const module = await createMacbatchModule(moduleOptions || {});
  const scripts = module.windowScripts();
  const decoder = new TextDecoder();
  // A text option as the compiled side reads it (UTF-8): a lone surrogate is no text.
  const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  function text(value, field) {
    const result = value === undefined || value === null ? '' : String(value);
    if (loneSurrogate.test(result)) {
      throw new MacbatchError(field, `the ${field} holds a lone UTF-16 surrogate, which is no character`);
    }
    return result;
  }
  const lines = (value, field) => (Array.isArray(value) ? value.map((line) => text(line, field)).join('\n')
                                                        : text(value, field));
  // A number past 2^53 has already lost its last digits: such values come as strings.
  function wholeNumber(value, field) {
    if (typeof value === 'number' && !Number.isSafeInteger(value)) {
      throw new MacbatchError(field, `${value} is not a whole number that JavaScript holds exactly; ` +
                                         'give numbers past 2^53 as strings');
    }
    return text(value, field);
  }

  // The pool: 'table' (the window's vendor table, the default), 'local',
  // {vendor: TEXT}, {prefixes: 'XX:XX:XX ...' or an array of them}, or both
  // (as --vendor with --oui and --block: every block of either).
  function poolOf(pool) {
    if (pool === undefined || pool === null || pool === 'table') return {poolKind: 'table', vendor: '', prefixes: ''};
    if (pool === 'local') return {poolKind: 'local', vendor: '', prefixes: ''};
    if (typeof pool === 'object' && 'vendor' in pool) {
      return {poolKind: 'vendor', vendor: text(pool.vendor, 'vendor'), prefixes: lines(pool.prefixes, 'prefixes')};
    }
    if (typeof pool === 'object' && 'prefixes' in pool) {
      return {poolKind: 'prefixes', vendor: '', prefixes: lines(pool.prefixes, 'prefixes')};
    }
    throw new MacbatchError('pool', "the pool is 'table', 'local', {vendor}, {prefixes} or {vendor, prefixes}");
  }

  // Every option with its default, in the types the compiled side reads. As
  // on the command line, a prefix or a suffix implies wrap.
  function complete(options) {
    const o = options || {};
    return {
      count: wholeNumber(o.count === undefined ? 20 : o.count, 'count'),
      ...poolOf(o.pool),
      distinct: o.distinct !== false,
      exclude: lines(o.exclude, 'exclude'),
      excludeFiles: (Array.isArray(o.excludeFiles) ? o.excludeFiles : []).map((file) => ({name: text(file.name, 'exclude'),
                                                           text: text(file.text, 'exclude')})),
      seed: wholeNumber(o.seed, 'seed'),
      shard: Array.isArray(o.shard) && o.shard.length === 2
        ? `${wholeNumber(o.shard[0], 'shard')}/${wholeNumber(o.shard[1], 'shard')}` : text(o.shard, 'shard'),
      format: o.format || 'colon',
      lower: !!o.lower,
      joined: !!o.joined,
      separator: o.separator === undefined ? scripts.separator : text(o.separator, 'separator'),
      wrap: !!o.wrap || o.prefix !== undefined || o.suffix !== undefined,
      prefix: o.prefix === undefined ? scripts.prefix : text(o.prefix, 'prefix'),
      suffix: o.suffix === undefined ? scripts.suffix : text(o.suffix, 'suffix'),
      crlf: !!o.crlf,
      showVendor: !!o.showVendor,
      json: !!o.json,
    };
  }

  // A batch drawn in steps, for callers that show progress. print(layout)
  // gives the same addresses as UTF-8 bytes in any layout (the options given
  // here, changed by `layout`); call close() after.
  const knownOptions = ['count', 'pool', 'distinct', 'exclude', 'excludeFiles', 'seed', 'shard', 'format', 'lower', 'joined',
                        'separator', 'wrap', 'prefix', 'suffix', 'crlf', 'showVendor', 'json'];

  // What the command line refuses is refused here too: a misspelt option would otherwise be
  // dropped without a word (a seed lost is a batch that cannot be made again), and JSON has no
  // separator or script around it.
  function checked(options) {
    const o = options || {};
    for (const name of Object.keys(o)) {
      if (!knownOptions.includes(name)) throw new MacbatchError(name, `'${name}' is not an option (${knownOptions.join(', ')})`);
    }
    if (o.json) {
      for (const name of ['joined', 'wrap', 'prefix', 'suffix']) {
        if (name === 'joined' || name === 'wrap' ? o[name] : o[name] !== undefined) {
          throw new MacbatchError(name, `${name} does not go with json, as --${name} excludes --json`);
        }
      }
    }
    return o;
  }

  function start(options) {
    const request = complete(checked(options));
    if (!['colon', 'hyphen', 'dot', 'bare'].includes(request.format)) {
      throw new MacbatchError('format', `'${request.format}' is not a format (colon, hyphen, dot or bare)`);
    }
    const run = new module.BatchRun(request);
    // A layout changes only how the batch is printed: what it is made from is not read again.
    const printing = (layout) => complete({...options, exclude: undefined, excludeFiles: undefined, pool: undefined,
                                           ...layout});
    const field = run.problemField();
    if (field) {
      const message = run.problemMessage();
      run.delete();
      throw new MacbatchError(field, message);
    }
    return {
      count: run.count(),
      made: () => run.made(),
      step: (most) => run.step(most),
      print: (layout) => run.print(printing(layout)),
      // How many bytes print(layout) gives once every address is drawn (-1: not known before).
      printedSize: (layout) => run.printedSize(printing(layout)),
      // The same text in parts of about `partBytes`, each handed to receive(Uint8Array) as it is made.
      printInParts: (layout, partBytes, receive) => run.printInParts(printing(layout), partBytes, receive),
      // {bytes, rows}: the text and where each row of a view of it starts.
      printForView: (layout) => run.printForView(printing(layout)),
      close: () => run.delete(),
    };
  }

  return {
    MacbatchError,
    windowScripts: {separator: scripts.separator, prefix: scripts.prefix, suffix: scripts.suffix},
    countLimit: scripts.countLimit,
    start,
    // The whole batch as text, as macbatch-cli prints it with the same options.
    batch(options) {
      const run = start(options);
      try {
        run.step(run.count);
        return decoder.decode(run.print({}));
      } finally {
        run.close();
      }
    },
    // ADDRESS<TAB>ORGANISATION for each non-blank line, as --lookup prints it;
    // the lines that are not addresses are left out and named in `errors`.
    lookup(input, options) {
      const found = module.lookUp(text(input, 'lookup'), complete(options), 1, '');
      const result = decoder.decode(found.bytes).split('\n').filter((line) => line !== '');
      result.errors = found.errors;
      return result;
    },
    // The same as UTF-8 bytes, {bytes, errors}, for callers that look up a long
    // input a part at a time: `firstLine` is the number of the part's first
    // line, and `name`, where given, names its file in the errors.
    lookupBytes(input, options, firstLine = 1, name = '') {
      return module.lookUp(text(input, 'lookup'), complete(options), firstLine, text(name, 'lookup'));
    },
    // {organisation, block} of the assignment that --lookup names for one address, or null
    // where it names none (broadcast, multicast, locally administered, unknown).
    owner(address) {
      const found = module.ownerOf(text(address, 'lookup'));
      if (found && found.error) throw new MacbatchError('lookup', found.error);
      return found;
    },
    // PREFIX<TAB>ORGANISATION for each MA-L block whose organisation contains the text.
    vendors(filter) {
      return decoder.decode(module.vendorBlocks(text(filter, 'vendor'))).split('\n').filter((line) => line !== '');
    },
  };
}

if (typeof module === 'object' && module.exports) module.exports = createMacbatch;
