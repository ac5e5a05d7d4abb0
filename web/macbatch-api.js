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
//
// template: a text for each address with {fields}, or preset: a name of
// `presets`, with set: {NAME: VALUE, ...} or ['NAME=VALUE', ...], as
// --template, --preset and --set; prefix and suffix are then lines around the
// batch (a preset's own replaced), as --prefix and --suffix beside --template.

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

  // An options object as its own properties, each read once: a property that another script set on
  // Object.prototype must not seed or shard a batch (an unseeded batch would come out the same each
  // time), and a getter cannot answer one check and then another value.
  const ownProperties = (value) => Object.assign(Object.create(null), value);

  // The pool: 'table' (the window's vendor table, the default), 'local',
  // {vendor: TEXT}, {prefixes: 'XX:XX:XX ...' or an array of them}, or both
  // (as --vendor with --oui and --block: every block of either).
  function poolOf(given) {
    if (given === undefined || given === null || given === 'table') return {poolKind: 'table', vendor: '', prefixes: ''};
    if (given === 'local') return {poolKind: 'local', vendor: '', prefixes: ''};
    const pool = typeof given === 'object' ? ownProperties(given) : given;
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
    const o = ownProperties(options);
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
      template: o.template === undefined || o.template === null ? null : text(o.template, 'template'),
      preset: o.preset === undefined || o.preset === null ? null : text(o.preset, 'preset'),
      set: settingsOf(o.set),
      prefixGiven: o.prefix !== undefined,
      suffixGiven: o.suffix !== undefined,
      kind: !!o.kind,
    };
  }

  function settingsOf(settings) {
    if (settings === undefined || settings === null) return [];
    if (Array.isArray(settings)) return settings.map((setting) => text(setting, 'set'));
    if (typeof settings === 'object') {
      return Object.entries(settings).map(([name, value]) => `${text(name, 'set')}=${text(value, 'set')}`);
    }
    throw new MacbatchError('set', "set is {NAME: VALUE, ...} or ['NAME=VALUE', ...]");
  }

  // A batch drawn in steps, for callers that show progress. print(layout)
  // gives the same addresses as UTF-8 bytes in any layout (the options given
  // here, changed by `layout`); call close() after.
  const knownOptions = ['count', 'pool', 'distinct', 'exclude', 'excludeFiles', 'seed', 'shard', 'format', 'lower', 'joined',
                        'separator', 'wrap', 'prefix', 'suffix', 'crlf', 'showVendor', 'json', 'template', 'preset',
                        'set'];

  // What the command line refuses is refused here too: a misspelt option would otherwise be
  // dropped without a word (a seed lost is a batch that cannot be made again), and JSON has no
  // separator or script around it.
  function checked(options) {
    const o = ownProperties(options);
    for (const name of Object.keys(o)) {
      if (!knownOptions.includes(name)) throw new MacbatchError(name, `'${name}' is not an option (${knownOptions.join(', ')})`);
    }
    const refuseBeside = (option, names) => {
      for (const name of names) {
        if (['joined', 'wrap', 'showVendor', 'json'].includes(name) ? o[name] : o[name] !== undefined) {
          const flag = (word) => `--${word.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;
          throw new MacbatchError(name, `${name} does not go with ${option}, as ${flag(option)} excludes ${flag(name)}`);
        }
      }
    };
    if (o.json) refuseBeside('json', ['joined', 'wrap', 'prefix', 'suffix', 'template', 'preset']);
    // A template's text stands for the layout: only the lines around the batch are its own.
    if (o.template !== undefined) refuseBeside('template', ['preset', 'joined', 'wrap', 'showVendor']);
    if (o.preset !== undefined) refuseBeside('preset', ['joined', 'wrap', 'showVendor']);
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
      // The same bytes as a view of the module's memory, without a copy: good only until the next
      // call on this batch or close(), and until any call into the module (another batch, a lookup)
      // grows its memory, which leaves the view empty: so read it at once.
      printView: (layout) => run.printView(printing(layout)),
      // How many bytes print(layout) gives once every address is drawn (-1: not known before).
      printedSize: (layout) => run.printedSize(printing(layout)),
      // At least that many bytes, where the exact number is not known before (a template's text).
      leastPrintedSize: (layout) => run.leastPrintedSize(printing(layout)),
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
    // The presets, as macbatch-cli --list-presets names them: [{name, summary, template, settings:
    // [{name, meaning, required, defaultValue}]}], the settings given as set: ['NAME=VALUE', ...].
    presets: module.presetList(),
    // The fields a template may name, as macbatch-cli --help lists them.
    templateFields: module.templateFields(),
    start,
    // The whole batch as text, as macbatch-cli prints it with the same options.
    batch(options) {
      const run = start(options);
      try {
        run.step(run.count);
        return decoder.decode(run.printView({}));
      } finally {
        run.close();
      }
    },
    // ADDRESS<TAB>ORGANISATION for each non-blank line, as --lookup prints it, and with
    // {kind: true} <TAB>KIND after it, as --lookup --kind; the lines that are not
    // addresses are left out and named in `errors`.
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
    // The check of address lists, as macbatch-cli check: each list (a text, or the bytes of a file in
    // whichever encoding it was saved) in turn; its findings, one a line, handed to receive(Uint8Array)
    // in parts of whole lines as they are found. finish() gives the summary line; failed() whether
    // the command line would exit with 1. A list named '' is the command line's standard input.
    startCheck(receive) {
      const run = new module.CheckRun(receive);
      const encoder = new TextEncoder();
      return {
        // The lines read so far; progress(bytesRead) is called as a long list is read.
        add: (name, list, progress = () => {}) =>
          run.add(text(name, 'check'), typeof list === 'string' ? encoder.encode(text(list, 'check')) : list, progress),
        finish: () => run.finish(),
        failed: () => run.failed(),
        close: () => run.delete(),
      };
    },
    // The same for lists held whole: [{name, list}] or one text; {report, summary, failed}.
    check(lists) {
      const parts = [];
      const run = this.startCheck((bytes) => parts.push(decoder.decode(bytes)));
      try {
        for (const {name, list} of typeof lists === 'string' ? [{name: '', list: lists}] : lists) run.add(name, list);
        const summary = run.finish();
        return {report: parts.join(''), summary, failed: run.failed()};
      } finally {
        run.close();
      }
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
