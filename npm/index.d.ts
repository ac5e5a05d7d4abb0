// macbatch: batches of distinct random MAC addresses, the same for the same
// seed as macbatch-cli, and the owner of an address, in Node.js and browsers.

/** A whole number: past 2^53 − 1 give it as a BigInt or a decimal string. */
export type WholeNumber = number | bigint | string;

/** 'table' (the window's vendor table), 'local', every block of a vendor, or prefixes and blocks. */
export type Pool =
  | 'table'
  | 'local'
  | {vendor: string; prefixes?: string | string[]}
  | {prefixes: string | string[]};

export type Format = 'colon' | 'hyphen' | 'dot' | 'bare';

export interface BatchOptions {
  /** The same seed and options give the same addresses as `macbatch-cli --seed`; none: the system's generator. */
  seed?: WholeNumber;
  pool?: Pool;
  /** Addresses never to give, one a line or an array of them. */
  exclude?: string | string[];
  /** false: addresses may repeat, as `--allow-duplicates`. */
  distinct?: boolean;
  format?: Format;
  lower?: boolean;
  /** 'K/N' or [K, N], with a seed: part K of N disjoint parts of the seeded batch, as `--shard K/N`. */
  shard?: string | [WholeNumber, WholeNumber];
}

/** The page's layouts of a batch as one text, as the command line's options of the same names. */
export interface TextOptions extends BatchOptions {
  joined?: boolean;
  separator?: string;
  wrap?: boolean;
  prefix?: string;
  suffix?: string;
  json?: boolean;
  showVendor?: boolean;
  crlf?: boolean;
  /** Exclude lists read from files, each named in the errors about its lines. */
  excludeFiles?: {name: string; text: string}[];
  /** TEXT for each address, its {fields} filled in, as `--template`. */
  template?: string;
  /** Each address as the preset's configuration, as `--preset NAME`. */
  preset?: string;
  /** The template's fields, as `--set NAME=VALUE`: {NAME: VALUE} or ['NAME=VALUE']. */
  set?: Record<string, string> | string[];
}

/** The registry's assignment that holds an address. */
export interface Owner {
  organisation: string;
  /** As `--list-vendors` prints it: 'XX:XX:XX/24', 'XX:XX:XX:X0/28' or 'XX:XX:XX:XX:X0/36'. */
  block: string;
}

/** A request that cannot be met; the message is the command line's, `field` names the option at fault. */
export interface MacbatchError extends Error {
  readonly name: 'MacbatchError';
  readonly field: string;
}

export interface Macbatch {
  /** `count` addresses, as `macbatch-cli -n COUNT` prints them one a line. */
  batch(count: WholeNumber, options?: BatchOptions): string[];
  /** The same batch as one text, in any layout the command line prints. */
  text(count: WholeNumber, options?: TextOptions): string;
  /** The owner of an address, or null where `--lookup` names none (broadcast, multicast, locally administered, unknown). */
  lookup(address: string): Owner | null;
  /** 'PREFIX/LENGTH\tORGANISATION' for each block whose organisation contains `filter`, as `--list-vendors`. */
  vendors(filter: string): string[];
  /** The class of the errors thrown, for `instanceof`. */
  readonly MacbatchError: new (field: string, message: string) => MacbatchError;
}

/** Where the WebAssembly comes from, where the default does not suit (a bundler, a page of another origin). */
export interface ModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (name: string, scriptDirectory: string) => string;
}

export function createMacbatch(options?: ModuleOptions): Promise<Macbatch>;
