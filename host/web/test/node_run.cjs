// Runs the web build's program in Node, as vecballs-headless runs the native one:
//   node --no-experimental-fetch node_run.cjs SITE_DIR [--module FILE] [--recording FILE] -- OPTIONS...
// OPTIONS are vecballs-headless's (with --hash for the virtual clock); the exit status is
// the program's. The site's vecballs.MOD (or FILE) is the program's music file; a recording
// is put at /recording.vbr, for --replay /recording.vbr.
'use strict';
const fs = require('fs');
const path = require('path');

const argv = process.argv.slice(2);
const site = argv.shift();
let moduleFile = path.join(site || '.', 'vecballs.MOD');
if (argv[0] === '--module') {
  argv.shift();
  moduleFile = argv.shift();
}
let recordingFile = null;
if (argv[0] === '--recording') {
  argv.shift();
  recordingFile = argv.shift();
}
if (argv[0] === '--') argv.shift();
if (!site) {
  process.stderr.write('usage: node_run.cjs SITE_DIR [--module FILE] [--recording FILE] -- OPTIONS...\n');
  process.exit(2);
}

const createVecballs = require(path.resolve(site, 'vecballs.js'));
const out = [];
createVecballs({
  print: (line) => out.push(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  preRun: [(m) => {
    m.FS.writeFile('/vecballs.MOD', fs.readFileSync(moduleFile));
    if (recordingFile) m.FS.writeFile('/recording.vbr', fs.readFileSync(recordingFile));
  }],
}).then((m) => {
  const status = m.callMain(argv);
  process.stdout.write(out.join(''));
  process.exitCode = status;
});
