// createMacbatch(): the page's interface to the compiled batch layer, and
// anyone else's. Appended after emscripten's module code, whose factory
// createMacbatchModule it wraps.
//
//   const mb = await createMacbatch();
//   mb.batch({count: 5, seed: 42, pool: {vendor: 'intel'}, format: 'hyphen', lower: true});
//   mb.lookup('00:1B:63:84:45:E6');   // ['00:1B:63:84:45:E6\tApple, Inc.']
//
// A request that cannot be met throws a MacbatchError whose `field` names the
// option at fault: 'count', 'pool', 'vendor', 'prefixes', 'exclude' or 'seed'.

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
  const text = (value) => (value === undefined || value === null ? '' : String(value));
  const lines = (value) => (Array.isArray(value) ? value.map(text).join('\n') : text(value));

  // The pool: 'table' (the window's vendor table, the default), 'local',
  // {vendor: TEXT} or {prefixes: 'XX:XX:XX ...' or an array of them}.
  function poolOf(pool) {
    if (pool === undefined || pool === null || pool === 'table') return {poolKind: 'table', vendor: '', prefixes: ''};
    if (pool === 'local') return {poolKind: 'local', vendor: '', prefixes: ''};
    if (typeof pool === 'object' && 'vendor' in pool) return {poolKind: 'vendor', vendor: text(pool.vendor), prefixes: ''};
    if (typeof pool === 'object' && 'prefixes' in pool) {
      return {poolKind: 'prefixes', vendor: '', prefixes: lines(pool.prefixes)};
    }
    throw new MacbatchError('pool', "the pool is 'table', 'local', {vendor} or {prefixes}");
  }

  // Every option with its default, in the types the compiled side reads.
  function complete(options) {
    const o = options || {};
    return {
      count: text(o.count === undefined ? 20 : o.count),
      ...poolOf(o.pool),
      distinct: o.distinct !== false,
      exclude: lines(o.exclude),
      seed: text(o.seed),
      format: o.format || 'colon',
      lower: !!o.lower,
      joined: !!o.joined,
      separator: o.separator === undefined ? scripts.separator : text(o.separator),
      wrap: !!o.wrap,
      prefix: o.prefix === undefined ? scripts.prefix : text(o.prefix),
      suffix: o.suffix === undefined ? scripts.suffix : text(o.suffix),
      crlf: !!o.crlf,
      showVendor: !!o.showVendor,
      json: !!o.json,
    };
  }

  // A batch drawn in steps, for callers that show progress. print(layout)
  // gives the same addresses as UTF-8 bytes in any layout; call close() after.
  function start(options) {
    const request = complete(options);
    if (!['colon', 'hyphen', 'dot', 'bare'].includes(request.format)) {
      throw new MacbatchError('format', `'${request.format}' is not a format (colon, hyphen, dot or bare)`);
    }
    const run = new module.BatchRun(request);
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
      print: (layout) => run.print(complete({...request, ...layout, pool: undefined})),
      // {bytes, rows}: the text and where each row of a view of it starts.
      printForView: (layout) => run.printForView(complete({...request, ...layout, pool: undefined})),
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
        return decoder.decode(run.print(options));
      } finally {
        run.close();
      }
    },
    // ADDRESS<TAB>ORGANISATION for each non-blank line, as --lookup prints it;
    // the lines that are not addresses are left out and named in `errors`.
    lookup(input, options) {
      const found = module.lookUp(text(input), complete(options));
      const result = decoder.decode(found.bytes).split('\n').filter((line) => line !== '');
      result.errors = found.errors;
      return result;
    },
    // PREFIX<TAB>ORGANISATION for each MA-L block whose organisation contains the text.
    vendors(filter) {
      return decoder.decode(module.vendorBlocks(text(filter))).split('\n').filter((line) => line !== '');
    },
  };
}

if (typeof module === 'object' && module.exports) module.exports = createMacbatch;
