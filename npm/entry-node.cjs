
// Node.js: the WebAssembly is read from beside this file here, since the
// loader would hand its path to fetch(), which takes no paths.
{
  const fs = require('fs');
  const path = require('path');
  module.exports = {
    createMacbatch: (options) =>
      createMacbatchForPrograms({wasmBinary: fs.readFileSync(path.join(__dirname, 'macbatch.wasm')), ...options}),
  };
}
