// Writes the classifier's 1280-value pool for each fixture image, computed by
// the classifier package itself on TensorFlow.js's pure-JavaScript CPU backend:
// an evaluation independent of our runner, its file format and its converter.
//
//   node reference.mjs OUTPUT.json
//
// The fixtures are 224 x 224, the network's input size, so no resampling
// enters the comparison. tests/platform/ml/MobileNetReferenceFixtures.h builds
// the same images pixel for pixel; the two definitions must stay equal.
import fs from 'node:fs';
import * as tf from '@tensorflow/tfjs';
import * as nsfwjs from 'nsfwjs';

const SIZE = 224;

function pixel(fixture, x, y, state) {
    switch (fixture) {
    case 'gradient':
        return [Math.floor(x * 255 / 223), Math.floor(y * 255 / 223), Math.floor((x + y) * 255 / 446)];
    case 'checker':
        return (Math.floor(x / 28) + Math.floor(y / 28)) % 2 ? [230, 40, 60] : [20, 90, 200];
    case 'rings': {
        const d2 = (x - 112) * (x - 112) + (y - 90) * (y - 90);
        return [[250, 250, 240], [30, 30, 30], [40, 160, 60]][Math.floor(d2 / 300) % 3];
    }
    case 'noise': {
        const value = [];
        for (let c = 0; c < 3; ++c) {
            state.s = (Math.imul(state.s, 1664525) + 1013904223) >>> 0;
            value.push(state.s >>> 24);
        }
        return value;
    }
    default:
        throw new Error(`unknown fixture ${fixture}`);
    }
}

function image(fixture) {
    const data = new Int32Array(SIZE * SIZE * 3);
    const state = { s: 12345 };
    for (let y = 0; y < SIZE; ++y) {
        for (let x = 0; x < SIZE; ++x) data.set(pixel(fixture, x, y, state), (y * SIZE + x) * 3);
    }
    return tf.tensor3d(data, [SIZE, SIZE, 3], 'int32');
}

const output = process.argv[2];
if (!output) {
    console.error('usage: reference.mjs OUTPUT.json');
    process.exit(1);
}
await tf.setBackend('cpu');
const model = await nsfwjs.load('MobileNetV2', { size: SIZE });
const fixtures = [];
for (const name of ['gradient', 'checker', 'rings', 'noise']) {
    const pool = model.infer(image(name), 'flatten_1');
    const values = Array.from(await pool.data());
    if (values.length !== 1280) throw new Error(`${name}: ${values.length} values`);
    fixtures.push({ name, pool: values.map((v) => Number(v.toPrecision(7))) });
}
const text = `{"backend": "${tf.getBackend()}", "tfjs": "${tf.version.tfjs}", "fixtures": [\n`
    + fixtures.map((f) => JSON.stringify(f)).join(',\n') + '\n]}\n';
fs.writeFileSync(output, text);
console.log(`reference: wrote ${fixtures.length} pool vectors to ${output}`);
