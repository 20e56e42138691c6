// Writes the whole length of a fragmented MP4 into its movie-extends header: a "mehd" box as the
// first child of "moov/mvex", whose fragment duration (in the movie's time scale) is where the
// longest track's last fragment ends. ffmpeg writes the header before any sample, so without
// this a player learns the length only by reading to the end.
//
//   node scripts/lib/mp4_movie_duration.mjs FILE     (rewrites FILE; prints the duration)
//
// The fragments' sample offsets count from their own "moof" (default-base-is-moof), so moving
// them does not change them; the random-access index at the end ("mfra/tfra") names each
// fragment's file position, and those move with the inserted box.

import { readFileSync, writeFileSync } from "node:fs";

function* boxes(data, start, end) {
  let at = start;
  while (at + 8 <= end) {
    let size = data.readUInt32BE(at);
    let header = 8;
    if (size === 1) {
      size = Number(data.readBigUInt64BE(at + 8));
      header = 16;
    } else if (size === 0) {
      size = end - at;
    }
    if (size < header || at + size > end) throw new Error(`a box at ${at} runs past its parent`);
    yield { type: data.toString("latin1", at + 4, at + 8), at, size, body: at + header };
    at += size;
  }
}

const child = (data, parent, type) => [...boxes(data, parent.body, parent.at + parent.size)].find((b) => b.type === type);
const children = (data, parent, type) =>
  [...boxes(data, parent.body, parent.at + parent.size)].filter((b) => b.type === type);

// A full box's version and flags, and where its fields start.
const fullBox = (data, box) => ({ version: data[box.body], flags: data.readUIntBE(box.body + 1, 3), fields: box.body + 4 });

function timeScales(data, moov) {
  const movie = fullBox(data, child(data, moov, "mvhd"));
  const movieScale = data.readUInt32BE(movie.fields + (movie.version === 1 ? 16 : 8));
  const tracks = new Map();
  for (const trak of children(data, moov, "trak")) {
    const tkhd = fullBox(data, child(data, trak, "tkhd"));
    const id = data.readUInt32BE(tkhd.fields + (tkhd.version === 1 ? 16 : 8));
    const mdhd = fullBox(data, child(data, child(data, trak, "mdia"), "mdhd"));
    tracks.set(id, { scale: data.readUInt32BE(mdhd.fields + (mdhd.version === 1 ? 16 : 8)), defaultDuration: 0, end: 0n });
  }
  const mvex = child(data, moov, "mvex");
  for (const trex of children(data, mvex, "trex")) {
    const { fields } = fullBox(data, trex);
    const track = tracks.get(data.readUInt32BE(fields));
    if (track) track.defaultDuration = data.readUInt32BE(fields + 8);
  }
  return { movieScale, tracks };
}

// Where a track fragment ends on its track's time line: its decode time plus its samples' durations.
function fragmentEnd(data, traf, tracks) {
  const tfhd = fullBox(data, child(data, traf, "tfhd"));
  const track = tracks.get(data.readUInt32BE(tfhd.fields));
  if (!track) throw new Error("a fragment names a track the movie lacks");
  let at = tfhd.fields + 4;
  if (tfhd.flags & 0x1) at += 8; // base data offset
  if (tfhd.flags & 0x2) at += 4; // sample description index
  const defaultDuration = tfhd.flags & 0x8 ? data.readUInt32BE(at) : track.defaultDuration;
  const tfdt = child(data, traf, "tfdt");
  if (!tfdt) throw new Error("a fragment without its decode time (tfdt)");
  const decode = fullBox(data, tfdt);
  let end = decode.version === 1 ? data.readBigUInt64BE(decode.fields) : BigInt(data.readUInt32BE(decode.fields));
  for (const trun of children(data, traf, "trun")) {
    const run = fullBox(data, trun);
    const count = data.readUInt32BE(run.fields);
    let sample = run.fields + 4;
    if (run.flags & 0x1) sample += 4; // data offset
    if (run.flags & 0x4) sample += 4; // first sample flags
    const fieldBytes = 4 * [0x100, 0x200, 0x400, 0x800].filter((flag) => run.flags & flag).length;
    for (let i = 0; i < count; i++, sample += fieldBytes) {
      end += BigInt(run.flags & 0x100 ? data.readUInt32BE(sample) : defaultDuration);
    }
  }
  if (end > track.end) track.end = end;
}

function withMovieDuration(data) {
  const top = [...boxes(data, 0, data.length)];
  const moov = top.find((b) => b.type === "moov");
  const mvex = moov && child(data, moov, "mvex");
  if (!mvex) throw new Error("not a fragmented MP4: no moov/mvex");
  if (child(data, mvex, "mehd")) throw new Error("the movie-extends header already holds a duration (mehd)");
  const { movieScale, tracks } = timeScales(data, moov);
  for (const moof of top.filter((b) => b.type === "moof")) {
    for (const traf of children(data, moof, "traf")) fragmentEnd(data, traf, tracks);
  }
  let duration = 0n;
  for (const { scale, end } of tracks.values()) {
    const inMovieScale = (end * BigInt(movieScale) + BigInt(scale) - 1n) / BigInt(scale);
    if (inMovieScale > duration) duration = inMovieScale;
  }
  if (duration === 0n) throw new Error("no samples in any fragment");

  const wide = duration > 0xffffffffn;
  const mehd = Buffer.alloc(wide ? 20 : 16);
  mehd.writeUInt32BE(mehd.length, 0);
  mehd.write("mehd", 4, "latin1");
  mehd[8] = wide ? 1 : 0;
  if (wide) mehd.writeBigUInt64BE(duration, 12);
  else mehd.writeUInt32BE(Number(duration), 12);

  const out = Buffer.concat([data.subarray(0, mvex.body), mehd, data.subarray(mvex.body)]);
  for (const parent of [moov, mvex]) {
    if (data.readUInt32BE(parent.at) === 1) throw new Error(`a 64-bit ${parent.type} size is not handled`);
    out.writeUInt32BE(parent.size + mehd.length, parent.at);
  }
  // The random-access index names fragment positions in the file, all after the moov.
  const shifted = (position) => position + BigInt(mehd.length);
  for (const mfra of boxes(out, 0, out.length)) {
    if (mfra.type !== "mfra") continue;
    for (const tfra of children(out, mfra, "tfra")) {
      const { version, fields } = fullBox(out, tfra);
      const sizes = out.readUInt32BE(fields + 4);
      const count = out.readUInt32BE(fields + 8);
      const rest = ((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3;
      let entry = fields + 12;
      for (let i = 0; i < count; i++) {
        if (version === 1) {
          out.writeBigUInt64BE(shifted(out.readBigUInt64BE(entry + 8)), entry + 8);
          entry += 16 + rest;
        } else {
          out.writeUInt32BE(Number(shifted(BigInt(out.readUInt32BE(entry + 4)))), entry + 4);
          entry += 8 + rest;
        }
      }
    }
  }
  return { out, seconds: Number(duration) / movieScale };
}

const file = process.argv[2];
if (!file) {
  console.error("usage: node mp4_movie_duration.mjs FILE");
  process.exit(2);
}
try {
  const { out, seconds } = withMovieDuration(readFileSync(file));
  writeFileSync(file, out);
  console.log(`${file}: movie duration ${seconds.toFixed(3)} s`);
} catch (error) {
  console.error(`${file}: ${error.message}`);
  process.exit(1);
}
