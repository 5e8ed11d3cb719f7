#!/usr/bin/python3
"""Writes the program's network resource "MobileNet" as an ONNX model, so that
another inference engine can run the very same network and weights (the
benchmark compares our runner with OpenCV's DNN module on it).

    export-onnx.py MOBILENET_RESOURCE OUTPUT.onnx

Layout: input "input" [1, 3, H, W] (NCHW, values 0..1), output named as the
resource's output, [1, C]. Zero paddings read only by valid convolutions
become the convolutions' own pads, as our runner does; "same" padding is
spelt out the way TensorFlow computes it.
"""
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

INPUT, PAD, CONV, DEPTHWISE, RELU, ADD, POOL, FLATTEN = range(1, 9)


class Reader:
    def __init__(self, data):
        self.data, self.offset = data, 0

    def u32(self):
        (value,) = struct.unpack_from('<I', self.data, self.offset)
        self.offset += 4
        return value

    def f32(self):
        (value,) = struct.unpack_from('<f', self.data, self.offset)
        self.offset += 4
        return value

    def string(self):
        n = self.u32()
        text = self.data[self.offset:self.offset + n].decode('utf-8')
        self.offset += n
        return text

    def floats(self):
        n = self.u32()
        values = np.frombuffer(self.data, dtype='<f4', count=n, offset=self.offset)
        self.offset += 4 * n
        return values.astype(np.float32)


def read_network(path):
    with open(path, 'rb') as f:
        r = Reader(f.read())
    if r.data[:8] != b'VORLAMN1':
        sys.exit('export-onnx: not a network file')
    r.offset = 8
    layers = []
    for _ in range(r.u32()):
        layer = {'kind': r.u32(), 'name': r.string()}
        layer['inputs'] = [r.u32() for _ in range(r.u32())]
        layer['shape'] = [r.u32(), r.u32(), r.u32()]
        kind = layer['kind']
        if kind == PAD:
            layer['pads'] = [r.u32() for _ in range(4)]  # top, bottom, left, right
        elif kind in (CONV, DEPTHWISE, POOL):
            layer['window'] = [r.u32() for _ in range(5)]  # kh, kw, sh, sw, same
            if kind != POOL:
                layer['filters'] = r.u32()
                layer['kernel'] = r.floats()
                layer['bias'] = r.floats()
        elif kind == RELU:
            layer['max'] = r.f32()
        layers.append(layer)
    outputs = [(r.string(), r.u32()) for _ in range(r.u32())]
    return layers, outputs


def same_pads(size, kernel, stride):
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2


def export(layers, outputs):
    readers = {i: [] for i in range(len(layers))}
    for i, layer in enumerate(layers):
        for j in layer['inputs']:
            readers[j].append(i)
    nodes, initializers = [], []
    names = {}

    def tensor(i):
        return names[i]

    for i, layer in enumerate(layers):
        kind, name = layer['kind'], layer['name']
        if kind == INPUT:
            names[i] = 'input'
            h, w, c = layer['shape']
            graph_input = helper.make_tensor_value_info('input', TensorProto.FLOAT, [1, c, h, w])
            continue
        source = layer['inputs'][0]
        if kind == PAD and all(layers[r]['kind'] in (CONV, DEPTHWISE) and not layers[r]['window'][4]
                               for r in readers[i]):
            names[i] = None  # folded into its readers
            continue
        names[i] = name
        if kind == PAD:
            t, b, l, r = layer['pads']
            nodes.append(helper.make_node('Pad', [tensor(source)], [name],
                                          pads=[0, 0, t, l, 0, 0, b, r], mode='constant', value=0.0))
        elif kind in (CONV, DEPTHWISE):
            kh, kw, sh, sw, same = layer['window']
            read = source
            top = bottom = left = right = 0
            if names[source] is None:
                top, bottom, left, right = layers[source]['pads']
                read = layers[source]['inputs'][0]
            ih, iw, ic = layers[read]['shape']
            if same:
                top, bottom = same_pads(ih, kh, sh)
                left, right = same_pads(iw, kw, sw)
            if kind == CONV:
                kernel = layer['kernel'].reshape(kh, kw, ic, layer['filters']).transpose(3, 2, 0, 1)
                group = 1
            else:
                m = layer['filters']
                kernel = layer['kernel'].reshape(kh, kw, ic, m).transpose(2, 3, 0, 1).reshape(ic * m, 1, kh, kw)
                group = ic
            initializers += [numpy_helper.from_array(np.ascontiguousarray(kernel), name + '_W'),
                             numpy_helper.from_array(layer['bias'], name + '_B')]
            nodes.append(helper.make_node('Conv', [tensor(read), name + '_W', name + '_B'], [name],
                                          kernel_shape=[kh, kw], strides=[sh, sw], group=group,
                                          pads=[top, left, bottom, right]))
        elif kind == RELU:
            nodes.append(helper.make_node('Clip', [tensor(source)], [name], min=0.0, max=float(layer['max'])))
        elif kind == ADD:
            nodes.append(helper.make_node('Add', [tensor(source), tensor(layer['inputs'][1])], [name]))
        elif kind == POOL:
            nodes.append(helper.make_node('GlobalAveragePool', [tensor(source)], [name]))
        elif kind == FLATTEN:
            nodes.append(helper.make_node('Flatten', [tensor(source)], [name], axis=1))
    output_name, output_layer = outputs[0]
    nodes.append(helper.make_node('Identity', [tensor(output_layer)], [output_name]))
    channels = layers[output_layer]['shape'][2]
    graph = helper.make_graph(nodes, 'MobileNet', [graph_input],
                              [helper.make_tensor_value_info(output_name, TensorProto.FLOAT, [1, channels])],
                              initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid('', 9)])
    onnx.checker.check_model(model)
    return model


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: export-onnx.py MOBILENET_RESOURCE OUTPUT.onnx')
    onnx.save(export(*read_network(sys.argv[1])), sys.argv[2])
    print(f'export-onnx: wrote {sys.argv[2]}')
