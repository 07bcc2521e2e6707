// Reads a lyric file with the npm parser clrc, for comparison with the
// program's own reading. Usage: node lrc_peer.js NODE_MODULES_DIR FILE
// Prints one block per line: "L start<TAB>text", then "W start<TAB>word" for
// each timed word and "E end" for a closing word stamp; texts trimmed, times
// in ms after the file's [offset:] (clrc leaves offsets to its caller).
const path = require('path');
const fs = require('fs');
const { parse, parseEnhanced } = require(path.join(process.argv[2], 'clrc'));

function decode(bytes) {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: false }).decode(bytes);
  } catch (e) {
    return new TextDecoder('gbk').decode(bytes);
  }
}

const text = decode(fs.readFileSync(process.argv[3])).replace(/\r/g, '');
const items = parse(text);
let offset = 0;
for (const item of items)
  if (item.type === 'metadata' && item.key.trim().toLowerCase() === 'offset')
    offset = parseInt(item.value.trim(), 10) || 0;
const at = (ms) => Math.max(0, ms - offset);
const stamp = /<\d+:\d+(?:[.:]\d+)?>/g;
const out = [];
for (const item of items) {
  if (item.type !== 'lyric') continue;
  const block = [`L ${at(item.startMillisecond)}\t${item.content.replace(stamp, '').trim()}`];
  if (stamp.test(item.content)) {
    // The line's own stamp in front of its words, as parseEnhanced wants it.
    const line = `[${item.raw.match(/\[[^\]]*\]/g).pop().slice(1, -1)}]${item.content}`;
    const words = parseEnhanced(line)[0].words;
    words.forEach((w, i) => {
      const word = w.content.trim();
      if (word) block.push(`W ${at(w.startMillisecond)}\t${word}`);
      else if (i === words.length - 1) block.push(`E ${at(w.startMillisecond)}`);
    });
  }
  stamp.lastIndex = 0;
  out.push(block.join('\n'));
}
process.stdout.write(out.join('\n') + '\n');
