// The page: the form, the worker that makes the batches, the output view,
// copy, downloads, lookup and the two languages.
/* global macbatchTexts, macbatchMessage */
(() => {
  const $ = (id) => document.getElementById(id);
  const decoder = new TextDecoder();
  const fields = ['count', 'vendor', 'prefixes', 'exclude', 'seed', 'lookup'];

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
  let nextId = 1;
  const waiting = new Map();  // id -> handler of the answer
  function ask(message, handler) {
    const id = nextId++;
    waiting.set(id, handler);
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
      status = {key: 'loadFailed', extra: message.message};
      showStatus();
      return;
    }
    const handler = waiting.get(message.id);
    if (message.type === 'crashed') connect();  // a generator that has failed once is not used again
    if (!handler) return;
    if (message.type !== 'progress') waiting.delete(message.id);
    handler(message);
  }
  function connect() {
    if (worker) worker.terminate();
    worker = startWorker();
    worker.onmessage = answer;
    worker.onerror = (event) => {
      event.preventDefault();
      status = {key: 'loadFailed', extra: event.message || ''};
      showStatus();
    };
    worker.postMessage({type: 'hello'});
  }
  connect();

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
      wrap: $('wrap').checked,
      prefix: $('prefix-text').value,
      suffix: $('suffix-text').value,
    };
  }

  let batch = null;  // {bytes, rows, count}
  let generating = false;
  function generate() {
    if (generating) return;
    clearProblems();
    generating = true;
    document.body.dataset.busy = 'true';
    $('generate').disabled = true;
    $('progress').value = 0;
    const startedAt = performance.now();
    ask({type: 'generate', options: optionsOfForm()}, (message) => {
      if (message.type === 'progress') {
        $('progress').value = message.made / message.count;
        setStatus('making', message.made, message.count);
        return;
      }
      generating = false;
      document.body.dataset.busy = 'false';
      $('generate').disabled = false;
      if (message.type === 'problem' || message.type === 'crashed') {
        showProblem(message.field || 'count', message.message);
        const control = $(message.field);
        if (control && !control.closest('[hidden]')) control.focus();
        setStatus('nothingYet');
        return;
      }
      batch = {bytes: message.bytes, rows: message.rows, count: message.count};
      $('progress').value = 1;
      setStatus('made', message.count);
      $('copy').disabled = false;
      $('download').disabled = false;
      view.show();
      // From the click to the batch in view, for the benchmark.
      document.body.dataset.lastBatchMs = String(performance.now() - startedAt);
      document.body.dataset.lastBatchParts = JSON.stringify(message.timings);
    });
  }
  $('form').addEventListener('submit', (event) => {
    event.preventDefault();
    generate();
  });
  $('pool').addEventListener('change', poolChanged);

  // ---- Vendor search: the matching blocks listed under the field.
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
      item.textContent = line.replace('\t', '  ');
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
        vendorAnswer = text.trim() === '' ? null : message;
        showVendorBlocks();
      });
    }, 150);
  });

  // ---- Exclude list: pasted, dropped as a file, or chosen with the file field.
  function addExcludeFile(file) {
    file.text().then((text) => {
      const box = $('exclude');
      box.value = box.value && !box.value.endsWith('\n') ? `${box.value}\n${text}` : box.value + text;
    });
  }
  $('exclude').addEventListener('dragover', (event) => event.preventDefault());
  $('exclude').addEventListener('drop', (event) => {
    if (!event.dataTransfer || !event.dataTransfer.files.length) return;
    event.preventDefault();
    for (const file of event.dataTransfer.files) addExcludeFile(file);
  });
  $('exclude-file').addEventListener('change', () => {
    for (const file of $('exclude-file').files) addExcludeFile(file);
    $('exclude-file').value = '';
  });

  // ---- The output view: only the rows in sight are in the document.
  const view = (() => {
    const box = $('output');
    const spacer = $('output-spacer');
    const rowsBox = $('output-rows');
    const maxHeight = 4e6;  // browsers cap an element's height; beyond it the scroll is scaled
    let rowHeight = 18;
    function rowText(row) {
      const end = row + 1 < batch.rows.length ? batch.rows[row + 1] : batch.bytes.length;
      return decoder.decode(batch.bytes.subarray(batch.rows[row], end)).replace(/\r?\n$/, '');
    }
    function render() {
      if (!batch) {
        rowsBox.textContent = '';
        spacer.style.height = '0px';
        return;
      }
      const rowCount = batch.bytes.length === 0 ? 0 : batch.rows.length;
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
    box.addEventListener('scroll', () => requestAnimationFrame(render));
    return {
      show() {
        const probe = parseFloat(getComputedStyle(rowsBox).lineHeight);
        if (probe > 0) rowHeight = probe;
        box.scrollTop = 0;
        render();
      },
    };
  })();

  // ---- Copy, with the window's count report.
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      const area = document.createElement('textarea');
      area.value = text;
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      return copied;
    }
  }
  $('copy').addEventListener('click', async () => {
    if (!batch) return;
    const copied = await copyText(decoder.decode(batch.bytes));
    if (copied) setStatus('copied', batch.count);
    else setStatus('copyFailed');
  });

  // ---- Downloads: the same addresses as text, CSV or JSON.
  const fileTypes = {text: ['macbatch.txt', 'text/plain'], csv: ['macbatch.csv', 'text/csv'],
                     json: ['macbatch.json', 'application/json']};
  function save(bytes, kind) {
    const [name, type] = fileTypes[kind];
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: `${type};charset=utf-8`}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  $('download').addEventListener('click', () => {
    if (!batch) return;
    const kind = $('file-type').value;
    if (kind === 'text') {
      save(batch.bytes, 'text');
      return;
    }
    ask({type: 'download', kind}, (message) => {
      if (message.type === 'file') save(message.bytes, message.kind);
      else showProblem('count', message.message);
    });
  });

  // ---- Lookup, as macbatch-cli --lookup.
  $('lookup-form').addEventListener('submit', (event) => {
    event.preventDefault();
    showProblem('lookup', '');
    ask({type: 'lookup', text: $('lookup-input').value, options: {format: $('format').value, lower: $('lower').checked}},
        (message) => {
          if (message.type !== 'lookup') {
            showProblem('lookup', message.message);
            return;
          }
          $('lookup-result').value = message.lines.join('\n');
          showProblem('lookup', message.errors.join('\n'));
        });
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
})();
