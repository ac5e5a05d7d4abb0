// The page's generator, off the page's thread: batches in steps with
// progress, the downloads in each file type, the lookup, the list check and the vendor search.
// In the single-file page this text follows the module and its WebAssembly
// (as base64) in one blob; hosted, it loads macbatch.js beside it.
/* global createMacbatch, importScripts, FileReaderSync */
if (typeof createMacbatch === 'undefined') importScripts('macbatch.js');

function wasmOptions() {
  if (typeof self.macbatchWasmBase64 !== 'string') return {};
  const text = atob(self.macbatchWasmBase64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return {wasmBinary: bytes};
}

const ready = createMacbatch(wasmOptions());
const stepSize = 1 << 16;
// A download goes to the page in parts of this size, so that no file type needs
// the whole text in one piece of memory (or in one JavaScript string).
const partBytes = 4 << 20;
// The most text the page shows at once: the WebAssembly memory (2 GiB) holds
// it beside the addresses, and the page holds a copy.
const longestView = 1 << 30;

// The batch the page shows, and the one made since that the page has not shown
// yet: a download names the one it wants, so that one pressed during a Generate
// saves the batch in view. Each is {id, run, options}.
let inView = null;
let newest = null;

function shown(id) {
  if (!newest || newest.id !== id) return;
  if (inView) inView.run.close();
  inView = newest;
  newest = null;
}

// ADDRESS<TAB>ORGANISATION lines, a part at a time, as CSV with a header,
// each field quoted where it must be.
function csvWriter() {
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const quoted = (field) => (/[",\r\n]/.test(field) ? `"${field.replace(/"/g, '""')}"` : field);
  let header = 'address,organisation\r\n';
  let rest = '';  // a line not yet ended
  function rows(text, last) {
    const lines = (rest + text).split('\n');
    rest = last ? '' : lines.pop();
    let out = header;
    header = '';
    for (const line of lines) {
      if (line === '') continue;
      const tab = line.indexOf('\t');
      out += `${line.slice(0, tab)},${quoted(line.slice(tab + 1))}\r\n`;
    }
    return encoder.encode(out);
  }
  return {add: (bytes) => rows(decoder.decode(bytes, {stream: true}), false), end: () => rows(decoder.decode(), true)};
}

// An exclude file as the lines of addresses it lists: a plain list as it is,
// and the page's own CSV and JSON downloads by their address fields, each on
// its own line so that an error names the file's line.
function addressLines(text) {
  const body = text.replace(/^\uFEFF/, '');
  const firstLine = body.slice(0, (body.indexOf('\n') + 1 || body.length + 1) - 1).replace(/\s+$/, '');
  if (firstLine === 'address,organisation') {
    // A spreadsheet that saved it again may have quoted the fields.
    return body.split('\n').map((line, at) => (at === 0 ? '' : line.split(',', 1)[0].replace(/^"(.*)"$/, '$1'))).join('\n');
  }
  if (/^\s*\[/.test(body)) {
    // Read as JSON, whatever its layout: one entry a line as the page writes it, or all on one line
    // as a tool may write it again. Anything else is left as it is, to be refused at its first line.
    let entries;
    try {
      entries = JSON.parse(body);
    } catch {
      return body;
    }
    const listed = Array.isArray(entries) && entries.every((entry) => entry && typeof entry.address === 'string');
    return listed ? entries.map((entry) => entry.address).join('\n') : body;
  }
  return body;
}

function readExcludeFiles(files) {
  const reader = new FileReaderSync();
  return (files || []).map((file) => {
    try {
      return {name: file.name, text: addressLines(reader.readAsText(file))};
    } catch (error) {
      // Changed or removed since it was chosen, say.
      throw Object.assign(new Error(`cannot read '${file.name}': ${error.message}`), {field: 'exclude'});
    }
  });
}

function generate(mb, message) {
  let run;
  try {
    run = mb.start({...message.options, excludeFiles: readExcludeFiles(message.excludeFiles)});
  } catch (error) {
    // The batch in view stays as it is: its copy and downloads still hold.
    self.postMessage({type: 'problem', id: message.id, field: error.field || 'count', message: error.message});
    return;
  }
  const size = run.leastPrintedSize({});
  if (size > longestView) {
    const atLeast = run.printedSize({}) < 0 ? 'at least ' : '';
    run.close();
    self.postMessage({type: 'problem', id: message.id, field: 'count',
                      message: `the batch would be ${atLeast}${size} bytes of text; the page shows at most ${longestView} ` +
                               'at once: make fewer addresses or use a shorter separator, or use macbatch-cli'});
    return;
  }
  if (newest) newest.run.close();
  newest = {id: message.id, run, options: message.options};
  const started = performance.now();
  let lastReport = 0;
  while (run.made() < run.count) {
    run.step(stepSize);
    const now = performance.now();
    if (now - lastReport > 50) {
      self.postMessage({type: 'progress', id: message.id, made: run.made(), count: run.count});
      lastReport = now;
    }
  }
  const drawn = performance.now();
  const {bytes, rows} = run.printForView({});
  const timings = {draw: drawn - started, print: performance.now() - drawn};
  self.postMessage({type: 'batch', id: message.id, count: run.count, bytes, rows, timings},
                   [bytes.buffer, rows.buffer]);
}

function download(message) {
  const batch = [inView, newest].find((held) => held && held.id === message.batch);
  if (!batch) {
    self.postMessage({type: 'problem', id: message.id, field: 'download', message: 'the batch is no longer held'});
    return;
  }
  // The addresses alone in CSV and JSON, whatever text the view shows for each.
  const plain = {joined: false, wrap: false, prefix: undefined, suffix: undefined, json: false, showVendor: false,
                 template: undefined, preset: undefined, set: undefined};
  const layouts = {text: {}, csv: {...plain, showVendor: true}, json: {...plain, json: true}};
  const csv = message.kind === 'csv' ? csvWriter() : null;
  const send = (bytes) => self.postMessage({type: 'part', id: message.id, bytes}, [bytes.buffer]);
  batch.run.printInParts(layouts[message.kind], partBytes, (bytes) => send(csv ? csv.add(bytes) : bytes));
  if (csv) send(csv.end());
  self.postMessage({type: 'file', id: message.id, kind: message.kind});
}

// Where each line of a lookup's answer starts.
function lineStarts(bytes) {
  const starts = [];
  for (let at = 0; at < bytes.length; ++at) {
    if (at === 0 || bytes[at - 1] === 10) starts.push(at);
  }
  return Uint32Array.from(starts);
}

// The typed lines, then each file, looked up a part at a time: each part goes
// to the page's view as it is answered, with the first errors.
const lookupPartLength = 1 << 20;
const mostErrors = 100;
function lookUp(mb, message) {
  const sources = [{name: '', text: message.text}];
  try {
    const reader = new FileReaderSync();
    for (const file of message.files || []) sources.push({name: file.name, text: reader.readAsText(file)});
  } catch (error) {
    self.postMessage({type: 'problem', id: message.id, field: 'lookup', message: error.message});
    return;
  }
  let lines = 0;
  let found = 0;
  let errors = 0;
  for (const {name, text} of sources) {
    const body = text.replace(/^\uFEFF/, '');
    for (let at = 0, firstLine = 1; at < body.length;) {
      const lineEnd = body.indexOf('\n', Math.min(at + lookupPartLength, body.length));
      const end = lineEnd < 0 ? body.length : lineEnd + 1;
      const piece = body.slice(at, end);
      const answer = mb.lookupBytes(piece, message.options, firstLine, name);
      const pieceLines = (piece.match(/\n/g) || []).length + (piece.endsWith('\n') ? 0 : 1);
      const rows = lineStarts(answer.bytes);
      const shown = answer.errors.slice(0, Math.max(0, mostErrors - errors));
      errors += answer.errors.length;
      found += rows.length;  // before the rows are handed over
      self.postMessage({type: 'lookup-part', id: message.id, bytes: answer.bytes, rows, errors: shown},
                       [answer.bytes.buffer, rows.buffer]);
      lines += pieceLines;
      firstLine += pieceLines;
      at = end;
    }
  }
  self.postMessage({type: 'lookup', id: message.id, lines, found, moreErrors: Math.max(0, errors - mostErrors)});
}

// The pasted lines, then each file as its bytes (the check reads a mark, UTF-16 and CR LF as
// macbatch-cli does); the findings go to the page's view in parts as they are found, and the page
// hears how far the reading is.
function check(mb, message) {
  const files = message.files || [];
  const run = mb.startCheck((bytes) => {
    const rows = lineStarts(bytes);
    self.postMessage({type: 'check-part', id: message.id, bytes, rows}, [bytes.buffer, rows.buffer]);
  });
  try {
    const reader = new FileReaderSync();
    const total = new TextEncoder().encode(message.text).length + files.reduce((sum, file) => sum + file.size, 0);
    let before = 0;  // the bytes of the lists already read
    const progress = (read) => self.postMessage({type: 'check-reading', id: message.id, done: before + read, total});
    // Nothing pasted: the files alone, as macbatch-cli check FILE...
    if (message.text !== '' || files.length === 0) {
      const bytes = new TextEncoder().encode(message.text);
      run.add('', bytes, progress);
      before += bytes.length;
    }
    for (const file of files) {
      let bytes;
      try {
        bytes = new Uint8Array(reader.readAsArrayBuffer(file));
      } catch (error) {
        // Changed or removed since it was chosen, say.
        self.postMessage({type: 'problem', id: message.id, field: 'check',
                          message: `cannot read '${file.name}': ${error.message}`});
        return;
      }
      run.add(file.name, bytes, progress);
      before += bytes.length;
    }
    const summary = run.finish();
    self.postMessage({type: 'check', id: message.id, summary, failed: run.failed()});
  } finally {
    run.close();
  }
}

self.onmessage = async (event) => {
  const message = event.data;
  let mb;
  try {
    mb = await ready;
  } catch (error) {
    self.postMessage({type: 'failed', message: String(error)});
    return;
  }
  try {
    answer(mb, message);
  } catch (error) {
    // Out of memory, say: the module cannot be trusted after it, so the page starts another worker.
    self.postMessage({type: 'crashed', id: message.id, message: String(error.message || error)});
    self.close();
  }
};

function answer(mb, message) {
  if (message.type === 'hello') {
    self.postMessage({type: 'ready', windowScripts: mb.windowScripts, countLimit: mb.countLimit, presets: mb.presets,
                      templateFields: mb.templateFields});
  } else if (message.type === 'generate') {
    generate(mb, message);
  } else if (message.type === 'showing') {
    shown(message.batch);
  } else if (message.type === 'download') {
    download(message);
  } else if (message.type === 'lookup') {
    lookUp(mb, message);
  } else if (message.type === 'check') {
    check(mb, message);
  } else if (message.type === 'vendors') {
    const lines = message.text === '' ? [] : mb.vendors(message.text);
    self.postMessage({type: 'vendors', id: message.id, count: lines.length, lines: lines.slice(0, 200)});
  }
}
