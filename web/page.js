// The page: the form, the worker that makes the batches, the output view,
// copy, downloads, presets and templates, lookup, the list check and the two languages.
/* global macbatchTexts, macbatchMessage */
(() => {
  const $ = (id) => document.getElementById(id);
  const decoder = new TextDecoder();
  const fields = ['count', 'vendor', 'prefixes', 'exclude', 'seed', 'shard', 'preset', 'template', 'values', 'lookup',
                  'check', 'download'];
  // The fields whose control is not the element of the same id.
  const controlOf = {lookup: 'lookup-input', check: 'check-input'};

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
    excludeFiles.show();
    showLookupCount();
    showPresetHint();
    checkFiles.show();
    showCheckSummary();
  }

  // ---- Errors beside the field that caused them.
  // The messages as the generator gave them, shown in the page's language.
  const problems = {};
  function clearProblems() {
    for (const field of fields) showProblem(field, '');
  }
  function showProblem(field, message) {
    const box = $(`${field}-error`);
    const control = $(controlOf[field] || field);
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
        showPresets(message.presets || []);
        $('template-field-list').textContent = message.templateFields || '';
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
    // With a template or a preset, Wrap puts the prefix and suffix texts around the batch as lines
    // (a preset's own replaced), as --prefix and --suffix beside --template do.
    const eachAddress = eachAddressOptions();
    const templated = 'template' in eachAddress || 'preset' in eachAddress;
    const around = $('wrap').checked;
    return {
      count: $('count').value.trim(),
      pool: poolOption,
      distinct: $('distinct').checked,
      exclude: $('exclude').value,
      seed: $('seed').value.trim(),
      ...($('shard').value.trim() ? {shard: $('shard').value.trim()} : {}),
      ...eachAddress,
      format: $('format').value,
      lower: $('lower').checked,
      joined: !templated && $('joined').checked,
      separator: $('separator').value,
      wrap: !templated && around,
      // As on the command line, a prefix or a suffix given means wrap: give them only with it.
      prefix: around ? $('prefix-text').value : undefined,
      suffix: around ? $('suffix-text').value : undefined,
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
    ask({type: 'generate', options: optionsOfForm(), excludeFiles: excludeFiles.files()}, (message) => {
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
        const named = message.field === 'set' ? ($('preset').value ? 'preset' : 'values') : message.field;
        const field = $(`${named}-error`) ? named : 'count';
        showProblem(field, message.message);
        const control = $(field);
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

  // ---- Text for each address: a preset of the engine's table, or a template of one's own, and the
  // values they fill in. The engine fills them in, as macbatch-cli --preset, --template and --set do.
  let presets = [];  // [{name, prefix, template, suffix, settings: [{name, required}]}], from the engine
  const presetValues = {};  // what was typed in each value field, kept across a change of preset
  function chosenPreset() {
    return presets.find((preset) => preset.name === $('preset').value) || null;
  }
  function showPresets(list) {
    presets = list;
    for (const preset of presets) {
      const option = document.createElement('option');
      option.value = preset.name;
      option.textContent = preset.name;
      $('preset').append(option);
    }
    presetChanged();
  }
  function showPresetHint() {
    const preset = chosenPreset();
    const names = (required) => (preset ? preset.settings.filter((s) => s.required === required).map((s) => s.name) : []);
    $('preset-hint').textContent = [preset ? preset.summary : '', t('presetNeeds', names(true)),
                                    t('presetOptional', names(false)), preset ? t('templateOfPreset') : '']
        .filter((text) => text).join('. ');
    for (const label of document.querySelectorAll('#preset-values label[data-optional]')) {
      label.textContent = t('optionalSetting', label.dataset.setting);
    }
  }
  // A labelled field for each value the preset takes, as --set NAME=VALUE.
  function showPresetValues(preset) {
    const box = $('preset-values');
    box.replaceChildren();
    for (const setting of preset ? preset.settings : []) {
      const field = document.createElement('div');
      field.className = 'field';
      const label = document.createElement('label');
      const input = document.createElement('input');
      input.id = `set-${setting.name}`;
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.dataset.setting = setting.name;
      input.value = presetValues[setting.name] || '';
      input.addEventListener('input', () => { presetValues[setting.name] = input.value; });
      label.htmlFor = input.id;
      label.dataset.setting = setting.name;
      if (!setting.required) label.dataset.optional = 'true';
      label.textContent = setting.required ? setting.name : t('optionalSetting', setting.name);
      const meaning = document.createElement('p');
      meaning.className = 'hint';
      meaning.id = `set-${setting.name}-hint`;
      meaning.textContent = setting.meaning + (setting.defaultValue ? ` ('${setting.defaultValue}')` : '');
      input.setAttribute('aria-describedby', `preset-error ${meaning.id}`);
      field.append(label, input, meaning);
      box.append(field);
    }
  }
  let templateTyped = null;  // the template typed before a preset was chosen, given back with None
  function presetChanged() {
    const preset = chosenPreset();
    showPresetValues(preset);
    const template = $('template');
    if (preset) {
      if (templateTyped === null) templateTyped = template.value;
      template.value = preset.template;
    } else if (templateTyped !== null) {
      template.value = templateTyped;
      templateTyped = null;
    }
    template.readOnly = !!preset;
    showPresetHint();
    layoutApplies();
  }
  // A template's text stands for the layout of each address: one a line or joined do not apply.
  function layoutApplies() {
    const templated = $('preset').value !== '' || $('template').value !== '';
    for (const id of ['one-per-line', 'joined', 'separator']) $(id).disabled = templated;
  }
  $('preset').addEventListener('change', presetChanged);
  $('template').addEventListener('input', layoutApplies);
  // NAME=VALUE lines as --set takes them, the preset's fields first.
  function settingsOfForm() {
    const settings = [];
    for (const input of document.querySelectorAll('#preset-values input')) {
      if (input.value !== '') settings.push(`${input.dataset.setting}=${input.value}`);
    }
    for (const line of $('values').value.split(/\r?\n/)) {
      if (line.trim() !== '') settings.push(line);
    }
    return settings;
  }
  function eachAddressOptions() {
    const options = {};
    const settings = settingsOfForm();
    if (settings.length) options.set = settings;
    if ($('preset').value) options.preset = $('preset').value;
    else if ($('template').value !== '') options.template = $('template').value;
    return options;
  }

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

  // ---- Lists of files dropped on a box or chosen, each named with its size beside the box, and
  // "Forget the files". Files stay files (the worker reads them), so that a large one never fills the box.
  function fileList(box, chooser, shown, forget) {
    let files = [];
    function show() {
      $(shown).textContent = files.map((file) => t('fileSummary', file.name, file.size)).join('; ');
      $(forget).hidden = files.length === 0;
    }
    function add(added) {
      files = files.concat([...added]);
      show();
    }
    $(box).addEventListener('dragover', (event) => event.preventDefault());
    $(box).addEventListener('drop', (event) => {
      if (!event.dataTransfer || !event.dataTransfer.files.length) return;
      event.preventDefault();
      add(event.dataTransfer.files);
    });
    $(chooser).addEventListener('change', () => {
      add($(chooser).files);
      $(chooser).value = '';
    });
    $(forget).addEventListener('click', () => {
      files = [];
      show();
    });
    return {files: () => files, show};
  }
  // The exclude list: pasted, or files dropped or chosen.
  const excludeFiles = fileList('exclude', 'exclude-file', 'exclude-files', 'exclude-files-clear');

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
    const options = {format: $('format').value, lower: $('lower').checked, kind: $('lookup-kind').checked};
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

  // ---- The list check, as macbatch-cli check: the pasted lines, then each file dropped or chosen
  // (files stay files, read by the worker), the report a part at a time into a view of its own.
  const checkView = virtualView('check-result');
  const checkFiles = fileList('check-input', 'check-file', 'check-files', 'check-files-clear');
  let checkShown = 0;  // the check whose report is in view
  let checkSummary = null;  // {key, args} of the line under the button
  function showCheckSummary() {
    $('check-summary').textContent = checkSummary ? t(checkSummary.key, ...checkSummary.args) : '';
  }
  $('check-form').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!started) {
      showStatus();
      return;
    }
    showProblem('check', '');
    checkView.show([]);
    checkSummary = null;
    showCheckSummary();
    document.body.dataset.checking = 'true';
    checkShown = ask({type: 'check', text: $('check-input').value, files: checkFiles.files()}, (message) => {
      if (message.id !== checkShown) return;  // a later check has taken the view
      if (message.type === 'check-part') {
        checkView.add({bytes: message.bytes, rows: message.rows});
        return;
      }
      if (message.type === 'check-reading') {
        checkSummary = {key: 'checking', args: [message.done, message.total]};
      } else if (message.type === 'check') {
        checkSummary = {key: 'checked', args: [message.summary, message.failed]};
        document.body.dataset.checking = 'false';
      } else {
        showProblem('check', message.message || t('generatorStopped'));
        document.body.dataset.checking = 'false';
      }
      showCheckSummary();
    }, ['check-part', 'check-reading']);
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
