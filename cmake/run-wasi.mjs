// Runs a WebAssembly program built for WASI on Node's node:wasi: its arguments, no environment
// and no file system, standard streams as this process's; its exit status as ours.
// Usage: node --no-warnings run-wasi.mjs PROGRAM [ARGUMENT...]
import { WASI } from 'node:wasi';
import { readFile } from 'node:fs/promises';

const [program, ...args] = process.argv.slice(2);
if (program === undefined) {
    process.stderr.write('usage: node --no-warnings run-wasi.mjs PROGRAM [ARGUMENT...]\n');
    process.exit(2);
}
let bytes;
try {
    bytes = await readFile(program);
} catch (error) {
    process.stderr.write(`run-wasi: cannot read program '${program}': ${error.message}\n`);
    process.exit(2);
}
// The probe reads no environment; none is passed, as with no preopened folder.
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, returnOnExit: true });
const instance = await WebAssembly.instantiate(await WebAssembly.compile(bytes), wasi.getImportObject());
process.exitCode = wasi.start(instance);
