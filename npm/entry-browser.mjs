
// Browsers: the WebAssembly is fetched from beside this module, wherever the
// page that imports it lies.
function createMacbatchInBrowser(options) {
  return createMacbatchForPrograms({locateFile: (name) => new URL(name, import.meta.url).href, ...options});
}
export {createMacbatchInBrowser as createMacbatch};
