// The page: the form, the worker that makes the batches, the output view,
// copy, downloads, lookup and the two languages.
/* global macbatchTexts, macbatchMessage */
(() => {
  const $ = (id) => document.getElementById(id);
  const decoder = new TextDecoder();
  const fields = ['count', 'vendor', 'prefixes', 'exclude', 'seed', 'lookup', 'download'];

  // ---- Languages: ?lang=en|zh first, then the browser's languages.
  function chosenLanguage() {
    const asked = new URLSearchParams(location.search).get('lang');
    if (asked === 'en' || asked === 'zh') return asked;
    const preferred = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
    for (const language of preferred) {
      if (/^zh\b/i.test(language)) return 'zh';
      if (/^en\b/i.test(language)) return 'en';
    }
    return 'en';
  }
  let language = chosenLanguage();
  const t = (key, ...args) => {
    const text = macbatchTexts[language][key];
    return typeof text === 'function' ? text(...args) : text;
  };
  function applyLanguage() {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
    document.title = t('title');
    for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
    $('language').value = language;
    for (const field of fields) showProblem(field, problems[field] || '');
    showStatus();
    showVendorBlocks();
    showExcludeFiles();
    showLookupCount();
  }

  // ---- Errors beside the field that caused them.
  // The messages as the generator gave them, shown in the page's language.
  const problems = {};
  function clearProblems() {
    for (const field of fields) showProblem(field, '');
  }
  function showProblem(field, message) {
    const box = $(`${field}-error`);
    const control = $(field === 'lookup' ? 'lookup-input' : field);
    if (!box || !control) return;
    problems[field] = message;
    box.textContent = message.split('\n').map((line) => macbatchMessage(language, line)).join('\n');
    if (control.tagName === 'BUTTON') return;
    if (message) control.setAttribute('aria-invalid', 'true');
    else control.removeAttribute('aria-invalid');
  }

  // ---- The worker, from the inlined text in the single file, else worker.js beside the page.
  function startWorker() {
    const inlined = $('macbatch-worker');
    if (inlined) {
      const url = URL.createObjectURL(new Blob([inlined.textContent], {type: 'text/javascript'}));
      return new Worker(url);
    }
    return new Worker('worker.js');
  }
  let worker = null;
  let started = true;
  let nextId = 1;
  const waiting = new Map();  // id -> handler of the answer
  // `handler` takes the answer, and before it every message of the types in `partial`.
  function ask(message, handler, partial = []) {
    const id = nextId++;
    waiting.set(id, {handler, partial: ['progress', ...partial]});
    worker.postMessage({...message, id});
    return id;
  }
  function answer(event) {
    const message = event.data;
    if (message.type === 'ready') {
      if (document.body.dataset.ready !== 'true') {
        $('separator').value = message.windowScripts.separator;
        $('prefix-text').value = message.windowScripts.prefix;
        $('suffix-text').value = message.windowScripts.suffix;
      }
      document.body.dataset.ready = 'true';
      return;
    }
    if (message.type === 'failed') {
      cannotStart(message.message);
      return;
    }
    const asked = waiting.get(message.id);
    if (message.type === 'crashed') connect();  // a generator that has failed once is not used again
    if (asked) {
      if (!asked.partial.includes(message.type)) waiting.delete(message.id);
      asked.handler(message);
    }
    // The new generator does not hold the batch in view: let none look usable.
    if (message.type === 'crashed' && batch) lostBatch('count');
  }
  function cannotStart(detail) {
    started = false;
    document.body.dataset.ready = 'failed';
    status = {key: location.protocol === 'file:' && !$('macbatch-worker') ? 'loadFailedFromDisk' : 'loadFailed',
              extra: detail};
    showStatus();
  }
  function connect() {
    if (worker) worker.terminate();
    try {
      worker = startWorker();
    } catch (error) {
      // Opened from disk, the hosted files may not start a worker: say so rather than fail without a word.
      worker = null;
      cannotStart(error.message || String(error));
      return;
    }
    worker.onmessage = answer;
    worker.onerror = (event) => {
      event.preventDefault();
      cannotStart(event.message || '');
    };
    worker.postMessage({type: 'hello'});
  }

  // ---- The status line and progress.
  let status = {key: 'nothingYet'};
  function showStatus() {
    const args = status.args || [];
    $('status').textContent = t(status.key, ...args) + (status.extra || '');
  }
  function setStatus(key, ...args) {
    status = {key, args};
    showStatus();
  }

  // ---- The form.
  function poolChanged() {
    const pool = $('pool').value;
    $('vendor-field').hidden = pool !== 'vendor';
    $('prefixes-field').hidden = pool !== 'prefixes';
  }
  function optionsOfForm() {
    const pool = $('pool').value;
    const poolOption =
        pool === 'vendor' ? {vendor: $('vendor').value} : pool === 'prefixes' ? {prefixes: $('prefixes').value} : pool;
    const wrap = $('wrap').checked;
    return {
      count: $('count').value.trim(),
      pool: poolOption,
      distinct: $('distinct').checked,
      exclude: $('exclude').value,
      seed: $('seed').value.trim(),
      format: $('format').value,
      lower: $('lower').checked,
      joined: $('joined').checked,
      separator: $('separator').value,
      wrap,
      // As on the command line, a prefix or a suffix given means wrap: give them only with it.
      prefix: wrap ? $('prefix-text').value : undefined,
      suffix: wrap ? $('suffix-text').value : undefined,
    };
  }

  // The batch in view: Copy and every Download act on it, and on nothing else.
  let batch = null;  // {id, bytes, rows, count}
  function showBatch(shown) {
    batch = shown;
    $('copy').disabled = !batch;
    $('download').disabled = !batch;
    $('progress').value = batch ? 1 : 0;
    view.show(batch ? [batch] : []);
  }
  let generating = false;
  function generate() {
    if (generating) return;
    if (!started) {
      showStatus();
      return;
    }
    clearProblems();
    generating = true;
    document.body.dataset.busy = 'true';
    $('generate').disabled = true;
    $('progress').value = 0;
    const statusBefore = status;
    const startedAt = performance.now();
    ask({type: 'generate', options: optionsOfForm(), excludeFiles}, (message) => {
      if (message.type === 'progress') {
        $('progress').value = message.made / message.count;
        setStatus('making', message.made, message.count);
        return;
      }
      generating = false;
      document.body.dataset.busy = 'false';
      $('generate').disabled = false;
      if (message.type === 'crashed') {
        lostBatch('count');
        return;
      }
      if (message.type === 'problem') {
        // A field the form has no place for (the interface's own checks) is named beside Count.
        const field = $(`${message.field}-error`) ? message.field : 'count';
        showProblem(field, message.message);
        const control = $(message.field);
        if (control && !control.closest('[hidden]')) control.focus();
        status = statusBefore;
        showStatus();
        $('progress').value = batch ? 1 : 0;
        return;
      }
      worker.postMessage({type: 'showing', batch: message.id});
      showBatch({id: message.id, bytes: message.bytes, rows: message.rows, count: message.count});
      setStatus('made', message.count);
      // From the click to the batch in view, for the benchmark.
      document.body.dataset.lastBatchMs = String(performance.now() - startedAt);
      document.body.dataset.lastBatchParts = JSON.stringify(message.timings);
    });
  }
  // The generator stopped (out of memory, say) and took the batch with it: nothing is left to copy or save.
  function lostBatch(field) {
    showProblem(field, t('generatorStopped'));
    showBatch(null);
    setStatus('nothingYet');
  }
  $('form').addEventListener('submit', (event) => {
    event.preventDefault();
    generate();
  });
  $('pool').addEventListener('change', poolChanged);

  // ---- Vendor search: the matching blocks listed under the field.
  // A registry block as a prefix takes it: "00:55:DA:50/28" as "00:55:DA:50:00:00/28".
  function fullBlock(line) {
    return line.replace(/^([0-9A-Fa-f:]+)\/(\d+)/, (whole, octets, length) =>
      length === '24' ? octets : `${octets}${':00'.repeat(6 - octets.split(':').length)}/${length}`);
  }
  let vendorAnswer = null;
  let vendorTimer = 0;
  function showVendorBlocks() {
    const list = $('vendor-blocks');
    list.replaceChildren();
    if (!vendorAnswer) {
      $('vendor-count').textContent = '';
      return;
    }
    $('vendor-count').textContent = t('vendorBlocks', vendorAnswer.count);
    for (const line of vendorAnswer.lines) {
      const item = document.createElement('li');
      item.textContent = fullBlock(line).replace('\t', '  ');
      list.append(item);
    }
    if (vendorAnswer.count > vendorAnswer.lines.length) {
      const item = document.createElement('li');
      item.textContent = t('vendorMore', vendorAnswer.count - vendorAnswer.lines.length);
      list.append(item);
    }
  }
  $('vendor').addEventListener('input', () => {
    clearTimeout(vendorTimer);
    vendorTimer = setTimeout(() => {
      const text = $('vendor').value;
      ask({type: 'vendors', text}, (message) => {
        if (message.type !== 'vendors') return;
        vendorAnswer = text === '' ? null : message;
        showVendorBlocks();
      });
    }, 150);
  });

  // ---- Exclude list: pasted, or files dropped or chosen. Files stay files (the
  // generator reads them), so that a large one never fills the box.
  let excludeFiles = [];
  function showExcludeFiles() {
    const sizes = excludeFiles.map((file) => t('fileSummary', file.name, file.size));
    $('exclude-files').textContent = sizes.join('; ');
    $('exclude-files-clear').hidden = excludeFiles.length === 0;
  }
  function addExcludeFiles(files) {
    excludeFiles = excludeFiles.concat([...files]);
    showExcludeFiles();
  }
  $('exclude').addEventListener('dragover', (event) => event.preventDefault());
  $('exclude').addEventListener('drop', (event) => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    addExcludeFiles(event.dataTransfer.files);
  });
  $('exclude-file').addEventListener('change', () => {
    addExcludeFiles($('exclude-file').files);
    $('exclude-file').value = '';
  });
  $('exclude-files-clear').addEventListener('click', () => {
    excludeFiles = [];
    showExcludeFiles();
  });

  // ---- The output and lookup views: only the rows in sight are in the document.
  // A view shows pieces of text, each {bytes, rows} (where each row starts in
  // the bytes); a lookup adds pieces as they are answered.
  function virtualView(name) {
    const box = $(name);
    const spacer = $(`${name}-spacer`);
    const rowsBox = $(`${name}-rows`);
    const maxHeight = 4e6;  // browsers cap an element's height; beyond it the scroll is scaled
    let rowHeight = 18;
    let pieces = [];
    let firstRows = [];  // the number of the first row of each piece
    let rowCount = 0;
    function rowText(row) {
      let low = 0;
      for (let high = pieces.length - 1; low < high;) {  // the last piece whose first row is at most `row`
        const middle = (low + high + 1) >> 1;
        if (firstRows[middle] <= row) low = middle;
        else high = middle - 1;
      }
      const {bytes, rows} = pieces[low];
      const at = row - firstRows[low];
      const end = at + 1 < rows.length ? rows[at + 1] : bytes.length;
      return decoder.decode(bytes.subarray(rows[at], end)).replace(/\r?\n$/, '');
    }
    function render() {
      const fullHeight = rowCount * rowHeight;
      const height = Math.min(fullHeight, maxHeight);
      spacer.style.height = `${height}px`;
      const visible = Math.ceil(box.clientHeight / rowHeight) + 1;
      const scrollable = Math.max(1, height - box.clientHeight);
      const first = fullHeight <= maxHeight ? Math.floor(box.scrollTop / rowHeight)
                                            : Math.floor((box.scrollTop / scrollable) * Math.max(0, rowCount - visible));
      const lines = [];
      for (let row = first; row < Math.min(rowCount, first + visible); ++row) lines.push(rowText(row));
      rowsBox.textContent = lines.join('\n');
      rowsBox.style.transform = `translateY(${fullHeight <= maxHeight ? first * rowHeight : box.scrollTop}px)`;
    }
    let pending = false;
    function renderSoon() {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        render();
      });
    }
    box.addEventListener('scroll', renderSoon);
    return {
      // Shows these pieces alone, from the top.
      show(shown) {
        const probe = parseFloat(getComputedStyle(rowsBox).lineHeight);
        if (probe > 0) rowHeight = probe;
        pieces = [];
        firstRows = [];
        rowCount = 0;
        for (const piece of shown) this.add(piece, false);
        box.scrollTop = 0;
        render();
      },
      add(piece, soon = true) {
        if (piece.bytes.length === 0) return;
        pieces.push(piece);
        firstRows.push(rowCount);
        rowCount += piece.rows.length;
        if (soon) renderSoon();
      },
    };
  }
  const view = virtualView('output');

  // ---- Copy, with the window's count report.
  // The longest text a browser holds in one string (V8's limit); a longer batch cannot be copied.
  const longestText = 536870888;
  // The fallback copies through a text box, which holds far less before the tab stalls.
  const longestFallbackCopy = 1 << 20;
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return 'copied';
    } catch (error) {
      if (text.length > longestFallbackCopy) return 'copyRefused';
      const area = document.createElement('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      return copied ? 'copied' : 'copyFailed';
    }
  }
  function textOfBatch() {
    if (batch.bytes.length > longestText * 3) return null;  // more characters than a string holds
    try {
      const text = decoder.decode(batch.bytes);
      // A browser that cannot make so long a string may give an empty one instead of failing.
      return text.length === 0 && batch.bytes.length > 0 ? null : text;
    } catch (error) {
      return null;
    }
  }
  $('copy').addEventListener('click', async () => {
    if (!batch) return;
    const copying = batch;
    const text = textOfBatch();
    const outcome = text === null ? 'copyTooLong' : await copyText(text);
    if (outcome === 'copied') setStatus('copied', copying.count);
    else setStatus(outcome, copying.bytes.length);
  });

  // ---- Downloads: the batch in view as text, CSV or JSON, made in parts.
  const fileTypes = {text: ['macbatch.txt', 'text/plain'], csv: ['macbatch.csv', 'text/csv'],
                     json: ['macbatch.json', 'application/json']};
  function save(parts, kind) {
    const [name, type] = fileTypes[kind];
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(parts, {type: `${type};charset=utf-8`}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  $('download').addEventListener('click', () => {
    if (!batch) return;
    showProblem('download', '');
    const kind = $('file-type').value;
    if (kind === 'text') {
      save([batch.bytes], 'text');
      return;
    }
    const parts = [];
    document.body.dataset.downloadParts = '0';
    ask({type: 'download', kind, batch: batch.id}, (message) => {
      if (message.type === 'part') {
        parts.push(new Blob([message.bytes]));  // held by the browser, not as one array
        document.body.dataset.downloadParts = String(parts.length);
      } else if (message.type === 'file') {
        save(parts, message.kind);
      } else if (message.type === 'crashed') {
        lostBatch('download');
      } else {
        showProblem('download', message.message);
      }
    }, ['part']);
  });

  // ---- Lookup, as macbatch-cli --lookup: the typed lines and the chosen file,
  // answered a part at a time into a view of their own.
  const lookupView = virtualView('lookup-result');
  let lookupShown = 0;  // the lookup whose answers are in view
  let lookupCount = null;  // {lines, found} of the lookup in view, once it is whole
  function showLookupCount() {
    $('lookup-count').textContent = lookupCount ? t('lookedUp', lookupCount.lines, lookupCount.found) : '';
  }
  // A file dropped on the box is looked up as a file, never put into the box.
  $('lookup-input').addEventListener('dragover', (event) => event.preventDefault());
  $('lookup-input').addEventListener('drop', (event) => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    $('lookup-file').files = event.dataTransfer.files;
  });
  $('lookup-form').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!started) {
      showStatus();
      return;
    }
    showProblem('lookup', '');
    lookupCount = null;
    showLookupCount();
    lookupView.show([]);
    const errors = [];
    const options = {format: $('format').value, lower: $('lower').checked};
    lookupShown = ask({type: 'lookup', text: $('lookup-input').value, files: [...$('lookup-file').files], options},
                      (message) => {
      if (message.id !== lookupShown) return;  // a later lookup has taken the view
      if (message.type === 'lookup-part') {
        lookupView.add({bytes: message.bytes, rows: message.rows});
        if (message.errors.length) showProblem('lookup', errors.concat(message.errors).join('\n'));
        errors.push(...message.errors);
      } else if (message.type === 'lookup') {
        lookupCount = {lines: message.lines, found: message.found};
        showLookupCount();
        if (message.moreErrors) showProblem('lookup', errors.concat(t('moreErrors', message.moreErrors)).join('\n'));
      } else {
        showProblem('lookup', message.message || t('generatorStopped'));
      }
    }, ['lookup-part']);
  });

  $('language').addEventListener('change', () => {
    language = $('language').value;
    const url = new URL(location.href);
    url.searchParams.set('lang', language);
    history.replaceState(null, '', url.href);
    applyLanguage();
  });

  poolChanged();
  applyLanguage();
  connect();
})();
