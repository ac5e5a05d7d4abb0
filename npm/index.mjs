// import in Node.js: the same module as require(), whose loader reads the
// WebAssembly beside it.
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
export const {createMacbatch} = require('./index.cjs');
