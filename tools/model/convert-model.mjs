// Converts the MobileNetV2 layers model of the pinned classifier package into
// the program's resource file "MobileNet".
//
//   node convert-model.mjs MODEL_DIR OUTPUT_FILE
//
// MODEL_DIR holds the package's model.min.js (layer graph and weight manifest)
// and group1-shard1of1.min.js (the weights as base64). Both are UMD modules;
// they are evaluated in an empty context (no require, no process, no file
// system) so that all they can do is hand back their exported value.
//
// The output keeps only the layers the named outputs depend on. Every
// batch normalisation is folded into the convolution before it, dropout is
// dropped, and the uint8 weights are dequantised (q x scale + min) to float32.
//
// File layout (little-endian):
//   "VORLAMN1", u32 layer count, the layers, u32 output count, the outputs.
//   layer:  u32 kind, string name, u32 input count, u32 input index...,
//           u32 output height, width, channels, then by kind:
//     1 Input            -
//     2 ZeroPadding2D    u32 top, bottom, left, right
//     3 Conv2D           u32 kernel h, w, stride h, w, padding (0 valid, 1 same),
//                        filters; u32 n, f32 kernel[n] (h, w, in, out);
//                        u32 m, f32 bias[m]
//     4 DepthwiseConv2D  as Conv2D with depth multiplier for filters; kernel
//                        (h, w, in, multiplier), bias (in x multiplier)
//     5 ReLU             f32 max value (infinity when unbounded)
//     6 Add              -
//     7 AveragePooling2D u32 pool h, w, stride h, w, padding
//     8 Flatten          -
//   output: string name, u32 layer index.
//   string: u32 byte count, UTF-8 bytes.
import fs from 'node:fs';
import vm from 'node:vm';

const OUTPUTS = { MobilenetV2__Logits__AvgPool__0: 'flatten_1' };
const Kind = { Input: 1, ZeroPadding2D: 2, Conv2D: 3, DepthwiseConv2D: 4, ReLU: 5, Add: 6,
               AveragePooling2D: 7, Flatten: 8 };

function fail(message) {
    console.error(`convert-model: ${message}`);
    process.exit(1);
}

function loadModule(file) {
    const module = { exports: {} };
    const context = vm.createContext({ module, exports: module.exports });
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file, timeout: 20000 });
    return module.exports;
}

function dequantise(manifest, bytes) {
    const weights = new Map();
    let offset = 0;
    for (const spec of manifest.weights) {
        const q = spec.quantization;
        if (!q || q.dtype !== 'uint8' || spec.dtype !== 'float32') fail(`${spec.name}: not uint8-quantised float32`);
        const count = spec.shape.reduce((a, b) => a * b, 1);
        if (offset + count > bytes.length) fail('weight shard shorter than its manifest');
        const values = new Float64Array(count);
        for (let i = 0; i < count; ++i) values[i] = bytes[offset + i] * q.scale + q.min;
        weights.set(spec.name, { shape: spec.shape, values });
        offset += count;
    }
    if (offset !== bytes.length) fail('weight shard longer than its manifest');
    return weights;
}

function convOutputSize(size, kernel, stride, padding) {
    return padding === 'same' ? Math.ceil(size / stride) : Math.floor((size - kernel) / stride) + 1;
}

function convert(modelDir) {
    const topology = loadModule(`${modelDir}/model.min.js`);
    const shardText = loadModule(`${modelDir}/group1-shard1of1.min.js`);
    if (typeof shardText !== 'string') fail('weight shard does not export a base64 text');
    const manifest = topology.weightsManifest;
    if (!Array.isArray(manifest) || manifest.length !== 1) fail('expected one weight group');
    const weights = dequantise(manifest[0], Buffer.from(shardText, 'base64'));
    const weight = (name) => weights.get(name) ?? fail(`missing weight ${name}`);

    const layers = topology.modelTopology.model_config.config.layers;
    const byName = new Map(layers.map((l) => [l.name, l]));
    const inputsOf = (l) => (l.inbound_nodes[0] ?? []).map((n) => n[0]);

    // The layers the outputs need, found backwards from them.
    const needed = new Set();
    const visit = (name) => {
        if (needed.has(name)) return;
        if (!byName.has(name)) fail(`unknown layer ${name}`);
        needed.add(name);
        inputsOf(byName.get(name)).forEach(visit);
    };
    Object.values(OUTPUTS).forEach(visit);

    const consumers = new Map();
    for (const l of layers) for (const i of inputsOf(l)) consumers.set(i, (consumers.get(i) ?? 0) + 1);

    const out = [];           // emitted layers
    const indexOf = new Map(); // Keras layer name -> emitted index
    for (const l of layers) {
        if (!needed.has(l.name)) continue;
        const c = l.config;
        const inputs = inputsOf(l).map((n) => indexOf.get(n) ?? fail(`${l.name}: input ${n} not emitted`));
        const shapeOf = (i) => out[i].shape;
        switch (l.class_name) {
        case 'InputLayer': {
            const [, h, w, ch] = c.batch_input_shape;
            indexOf.set(l.name, out.push({ kind: Kind.Input, name: l.name, inputs, shape: [h, w, ch] }) - 1);
            break;
        }
        case 'ZeroPadding2D': {
            const [[top, bottom], [left, right]] = c.padding;
            const [h, w, ch] = shapeOf(inputs[0]);
            indexOf.set(l.name, out.push({ kind: Kind.ZeroPadding2D, name: l.name, inputs,
                shape: [h + top + bottom, w + left + right, ch], params: [top, bottom, left, right] }) - 1);
            break;
        }
        case 'Conv2D':
        case 'DepthwiseConv2D': {
            const depthwise = l.class_name === 'DepthwiseConv2D';
            if (c.data_format !== 'channels_last') fail(`${l.name}: not channels_last`);
            if (c.dilation_rate && (c.dilation_rate[0] !== 1 || c.dilation_rate[1] !== 1)) fail(`${l.name}: dilated`);
            if (c.activation !== 'linear') fail(`${l.name}: fused activation ${c.activation}`);
            const kernel = weight(`${l.name}/${depthwise ? 'depthwise_kernel' : 'kernel'}`);
            const [kh, kw, cin, m] = kernel.shape;
            const [h, w, ch] = shapeOf(inputs[0]);
            if (cin !== ch) fail(`${l.name}: kernel takes ${cin} channels, input has ${ch}`);
            const filters = depthwise ? cin * m : m;
            const bias = c.use_bias ? Float64Array.from(weight(`${l.name}/bias`).values) : new Float64Array(filters);
            const [sh, sw] = c.strides;
            indexOf.set(l.name, out.push({ kind: depthwise ? Kind.DepthwiseConv2D : Kind.Conv2D, name: l.name,
                inputs, shape: [convOutputSize(h, kh, sh, c.padding), convOutputSize(w, kw, sw, c.padding), filters],
                params: [kh, kw, sh, sw, c.padding === 'same' ? 1 : 0, m],
                kernel: Float64Array.from(kernel.values), bias, filters, multiplier: depthwise ? m : 1 }) - 1);
            break;
        }
        case 'BatchNormalization': {
            const target = out[inputs[0]];
            if (!target || (target.kind !== Kind.Conv2D && target.kind !== Kind.DepthwiseConv2D)
                || consumers.get(inputOfName(l)) !== 1 || (c.axis !== -1 && c.axis !== 3)) {
                fail(`${l.name}: only a batch normalisation right after its own convolution can be folded`);
            }
            const n = target.filters;
            const gamma = c.scale ? weight(`${l.name}/gamma`).values : new Float64Array(n).fill(1);
            const beta = c.center ? weight(`${l.name}/beta`).values : new Float64Array(n);
            const mean = weight(`${l.name}/moving_mean`).values;
            const variance = weight(`${l.name}/moving_variance`).values;
            for (let o = 0; o < n; ++o) {
                const s = gamma[o] / Math.sqrt(variance[o] + c.epsilon);
                // Kernel layouts put the output channel last (h, w, in, out) or,
                // for depthwise, as in x multiplier + m over the last two axes.
                for (let k = o; k < target.kernel.length; k += n) target.kernel[k] *= s;
                target.bias[o] = (target.bias[o] - mean[o]) * s + beta[o];
            }
            indexOf.set(l.name, inputs[0]);
            break;
        }
        case 'ReLU': {
            if ((c.negative_slope ?? 0) !== 0 || (c.threshold ?? 0) !== 0) fail(`${l.name}: leaky or thresholded`);
            indexOf.set(l.name, out.push({ kind: Kind.ReLU, name: l.name, inputs, shape: shapeOf(inputs[0]),
                maxValue: c.max_value ?? Infinity }) - 1);
            break;
        }
        case 'Add':
            indexOf.set(l.name, out.push({ kind: Kind.Add, name: l.name, inputs, shape: shapeOf(inputs[0]) }) - 1);
            break;
        case 'AveragePooling2D': {
            const [h, w, ch] = shapeOf(inputs[0]);
            const [ph, pw] = c.pool_size;
            const [sh, sw] = c.strides ?? c.pool_size;
            indexOf.set(l.name, out.push({ kind: Kind.AveragePooling2D, name: l.name, inputs,
                shape: [convOutputSize(h, ph, sh, c.padding), convOutputSize(w, pw, sw, c.padding), ch],
                params: [ph, pw, sh, sw, c.padding === 'same' ? 1 : 0] }) - 1);
            break;
        }
        case 'Flatten': {
            const [h, w, ch] = shapeOf(inputs[0]);
            indexOf.set(l.name, out.push({ kind: Kind.Flatten, name: l.name, inputs, shape: [1, 1, h * w * ch] }) - 1);
            break;
        }
        case 'Dropout':
            indexOf.set(l.name, inputs[0]);
            break;
        default:
            fail(`${l.name}: layer type ${l.class_name} is not supported`);
        }
    }

    function inputOfName(l) {
        return inputsOf(l)[0];
    }

    const outputs = Object.entries(OUTPUTS).map(([name, layer]) => ({ name, index: indexOf.get(layer) }));
    return { layers: out, outputs };
}

class Writer {
    constructor() { this.chunks = []; }
    u32(v) { const b = Buffer.alloc(4); b.writeUInt32LE(v); this.chunks.push(b); }
    f32(v) { const b = Buffer.alloc(4); b.writeFloatLE(v); this.chunks.push(b); }
    floats(values) {
        this.u32(values.length);
        const b = Buffer.alloc(values.length * 4);
        values.forEach((v, i) => b.writeFloatLE(v, i * 4));
        this.chunks.push(b);
    }
    string(s) { const b = Buffer.from(s, 'utf8'); this.u32(b.length); this.chunks.push(b); }
    raw(b) { this.chunks.push(b); }
    bytes() { return Buffer.concat(this.chunks); }
}

function serialise({ layers, outputs }) {
    const w = new Writer();
    w.raw(Buffer.from('VORLAMN1', 'ascii'));
    w.u32(layers.length);
    for (const l of layers) {
        w.u32(l.kind);
        w.string(l.name);
        w.u32(l.inputs.length);
        l.inputs.forEach((i) => w.u32(i));
        l.shape.forEach((d) => w.u32(d));
        switch (l.kind) {
        case Kind.ZeroPadding2D:
        case Kind.AveragePooling2D:
            l.params.forEach((p) => w.u32(p));
            break;
        case Kind.Conv2D:
        case Kind.DepthwiseConv2D:
            l.params.forEach((p) => w.u32(p));
            w.floats(l.kernel);
            w.floats(l.bias);
            break;
        case Kind.ReLU:
            w.f32(l.maxValue);
            break;
        default:
            break;
        }
    }
    w.u32(outputs.length);
    for (const o of outputs) {
        w.string(o.name);
        w.u32(o.index);
    }
    return w.bytes();
}

const [modelDir, outputFile] = process.argv.slice(2);
if (!modelDir || !outputFile) fail('usage: convert-model.mjs MODEL_DIR OUTPUT_FILE');
const bytes = serialise(convert(modelDir));
const temporary = `${outputFile}.tmp`;
fs.writeFileSync(temporary, bytes);
fs.renameSync(temporary, outputFile);
console.log(`convert-model: wrote ${outputFile} (${bytes.length} bytes)`);
