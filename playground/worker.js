// The playground's worker: runs one program at a time, each run in a fresh instance of the
// module (the programs keep their structures in globals), so that a long run never holds
// up the page. It stands after the module's own script (createPlayground) in one blob.
//
// The page sends the module's bytes once, { kind: "module", bytes }, and then each run,
// { kind: "run", program, args, input, memoryLimit }; the worker answers each run with
// { status, output, errors, record, stopped }: the exit status, standard output and
// standard error as bytes, the record as the text of --trace-json (null when none was
// written), and the reason the module stopped when it did not end as a program does.
"use strict";

const PAGE_BYTES = 65536;
const START_BYTES = 16 * 1024 * 1024; // the module's memory at its start
let compiled = null;

function readFile(instance, path) {
  try {
    return instance.FS.readFile(path);
  } catch (missing) {
    return null;
  }
}

async function run({ program, args, input, memoryLimit }) {
  const module = await compiled;
  let status = null;
  // The memory grows as the run needs, up to memoryLimit, past which an allocation fails
  // and the program reports "out of memory".
  const most = Math.max(START_BYTES, memoryLimit);
  const memory = new WebAssembly.Memory({
    initial: Math.min(START_BYTES, most) / PAGE_BYTES,
    maximum: most / PAGE_BYTES,
  });
  const instance = await createPlayground({
    wasmMemory: memory,
    instantiateWasm(imports, received) {
      WebAssembly.instantiate(module, imports).then((made) => received(made, module));
      return {};
    },
    print() {},
    printErr() {},
    onExit(code) { status = code; },
    quit(code, thrown) { throw thrown; },
  });
  instance.FS.writeFile("/input", input);
  let stopped = null;
  try {
    instance.callMain([program, ...args]);
  } catch (failure) {
    stopped = String(failure && failure.message ? failure.message : failure);
  }
  const record = readFile(instance, "/trace.json");
  return {
    status,
    stopped,
    output: readFile(instance, "/output") || new Uint8Array(0),
    errors: readFile(instance, "/errors") || new Uint8Array(0),
    record: record === null ? null : new TextDecoder().decode(record),
  };
}

onmessage = (event) => {
  const message = event.data;
  if (message.kind === "module") {
    compiled = WebAssembly.compile(message.bytes);
    return;
  }
  run(message).then(
    (result) => postMessage(result, [result.output.buffer, result.errors.buffer]),
    (failure) => postMessage({ status: null, stopped: String(failure), output: new Uint8Array(0),
                               errors: new Uint8Array(0), record: null }));
};
