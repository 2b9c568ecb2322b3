#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz harness: seeds.py OUTDIR [NAME...].

Each harness has one entry below, a function registered under the harness's
name that answers {file name: bytes}. Seeds are made here from scratch, so the
repository holds no binary inputs."""

import base64
import os
import struct
import sys
import zlib

GENERATORS = {}


def seeds(name):
    def register(function):
        GENERATORS[name] = function
        return function
    return register


@seeds("base64")
def base64_seeds():
    # The harness takes a chunk size byte and a four-byte seek target first.
    texts = [b"", b"QQ==", b"QUI=", b"QUJD", b"====", b"QQ", b"QUJDRA==QUJD",
             b"QU JD", b"Q===", b"=AAA", base64.b64encode(bytes(range(256)))]
    return {"text%02d" % i: bytes([i, 0, 0, 0, i]) + text for i, text in enumerate(texts)}


def raw_deflate(data, level=9):
    compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def archive(entries, pack=False, comment=b""):
    """A zip (or "PACK") archive of (name, data, deflate) entries, laid out as
    the engine's reader expects: local records, central directory, end record.
    PACK archives use other signatures and scramble central names."""
    local_sig, central_sig, end_sig = (0x04030201, 0x02010304, 0x4b434150) if pack \
        else (0x04034b50, 0x02014b50, 0x06054b50)
    body, central = b"", b""
    for name, data, deflate in entries:
        packed = raw_deflate(data) if deflate else data
        crc = zlib.crc32(data)
        method = 8 if deflate else 0
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", local_sig, 20, 0, method, 0, 0, crc,
                            len(packed), len(data), len(name), 0) + name + packed
        key = (offset & 0xff) if (offset & 0x80) else 0x5a
        stored = bytes(c ^ key for c in name) if pack else name
        central += struct.pack("<IHHHHHHIIIHHHHHII", central_sig, 20, 20, 0, method, 0, 0,
                               crc, len(packed), len(data), len(name), 0, 0, 0, 0, 0,
                               offset) + stored
    end = struct.pack("<IHHHHIIH", end_sig, 0, 0, len(entries), len(entries), len(central),
                      len(body), len(comment)) + comment
    return body + central + end


def sample_entries():
    text = b"".join(b"line %d of the sample text\n" % i for i in range(200))
    return [(b"readme.txt", b"hello archive", True), (b"dir/", b"", False),
            (b"dir/big.txt", text, True), (b"dir/deeper/raw.bin", bytes(range(256)), False),
            (b"empty.txt", b"", True)]


@seeds("deflate")
def deflate_seeds():
    # The harness takes a read size and a seek target (four bytes each) first.
    text = b"".join(b"row %d: %s\n" % (i, b"x" * (i % 40)) for i in range(2000))
    streams = [raw_deflate(b""), raw_deflate(b"hello"), raw_deflate(text), raw_deflate(text, 0),
               raw_deflate(bytes(range(256)) * 40, 1), raw_deflate(text)[:300], b"\xff\xff\xff"]
    return {"stream%02d" % i: struct.pack(">II", 100 + 977 * i, 12345 * i) + stream
            for i, stream in enumerate(streams)}


@seeds("logformat")
def logformat_seeds():
    # The harness reads the argument count, then per argument a kind byte
    # (kind, wide flag, string length) and eight value bytes, then the format.
    def arg(kind, value, text=b""):
        return bytes([kind | (len(text) << 4)]) + struct.pack(">Q", value) + text
    half = struct.unpack(">Q", struct.pack(">d", 0.5))[0]
    cases = [
        [arg(0, 42)], b"value %d, hex %#08x, char %c",
        [arg(1, half), arg(2, 0, b"name")], b"%8.3f and %-10s|%.2s",
        [arg(3, 0x1234)], b"%p %% %",
        [arg(0, 7), arg(0, 8)], b"%5i %o %u %n %*d %lld %999999d",
        [arg(4, 1 << 40)], b"%X %d",
        [], b"no conversions at all",
    ]
    out = {}
    for i in range(0, len(cases), 2):
        args = cases[i]
        out["format%02d" % (i // 2)] = bytes([len(args)]) + b"".join(args) + cases[i + 1]
    return out


@seeds("deserializer")
def deserializer_seeds():
    # Files as the serializer writes them, and a few it never would.
    header = b"--KGE\nserializer = ... or KGEDeserializer.new ()\n\nlocal function init ( objects )\n\n"
    tables = (header + b"\t--Initializing Tables\n\tlocal table\n\n"
              b"\ttable = objects [ 0x00000001 ]\n\ttable [ \"name\" ] = \"a\\000b\"\n"
              b"\ttable [ 1 ]\t= 0/0\n\ttable [ 2 ]\t= objects [ 0x00000002 ]\n\n"
              b"\ttable = objects [ 0x00000002 ]\n\ttable [ \"back\" ] = objects [ 0x00000001 ]\n\n"
              b"end\n\n--Declaring Objects\nlocal objects = {\n\n\t--Declaring Tables\n"
              b"\t[ 0x00000001 ] = {},\n\t[ 0x00000002 ] = {},\n\n}\n\ninit ( objects )\n\n"
              b"--Returning Tables\nreturn objects [ 0x00000001 ]\n")
    objects = (header + b"\t--KGEFoo\n\tserializer:initObject (\n\t\tobjects [ 0x00000002 ],\n"
               b"\t\tobjects [ 0x00000001 ],\n\t\t{}\n\t)\n\n\t--KGEAction\n\tserializer:initObject (\n"
               b"\t\tobjects [ 0x00000003 ],\n\t\tobjects [ 0x00000004 ],\n\t\t{}\n\t)\n\n"
               b"end\n\n--Declaring Objects\nlocal objects = {\n\n\t--Declaring Tables\n"
               b"\t[ 0x00000001 ] = {},\n\t[ 0x00000004 ] = {},\n\n\t--Declaring Instances\n"
               b"\t[ 0x00000002 ] = serializer:registerObjectID ( KGEFoo.new (), 0x00000002 ),\n"
               b"\t[ 0x00000003 ] = serializer:registerObjectID ( KGEAction.new (), 0x00000003 ),\n\n}\n\n"
               b"init ( objects )\n\n--Returning Tables\nreturn objects [ 0x00000002 ], objects [ 0x00000003 ]\n")
    odd = b"--KGE\nlocal p = newproxy ( true ) getmetatable ( p ).__gc = function () error ( 'x' ) end\n"
    loop = b"--KGE\nwhile true do end\n"
    return {"tables": tables, "objects": objects, "finalizer": odd, "loop": loop,
            "not-serialized": b"return 1\n", "empty": b"--KGE"}


def light_value(value):
    """A Lua value as the light state harness builds it: nil, false, true,
    a number (its double's bytes, or a small one in sixteenths), a string, or
    an array table of values."""
    if value is None:
        return b"\x00"
    if value is False:
        return b"\x01"
    if value is True:
        return b"\x05"
    if isinstance(value, (int, float)):
        if -128 <= value * 16 < 128 and value * 16 == int(value * 16):
            return b"\x03" + struct.pack("b", int(value * 16))
        return b"\x02" + struct.pack(">d", value)
    if isinstance(value, bytes):
        return b"\x04" + bytes([len(value)]) + value
    return b"\x06" + bytes([len(value)]) + b"".join(light_value(v) for v in value)


@seeds("lightstate")
def lightstate_seeds():
    # A call byte (bit 0: the ambient probe, bit 1: setAnimState with a mode
    # byte, then frequency and amplitude in eighths; the high nibble places
    # the sample), then the attribute table.
    def attributes(entries):
        table = [False] * 10
        for index, vector in entries.items():
            table[index] = vector
        return table

    full = [[0.25 * i, 0.5, 1.0, 0.75] for i in range(10)]
    state = b"\x00" + light_value(attributes({0: [0.25, 0.5, 0.75, 1.0], 9: [0.5]}))
    anim = b"\x02\x02\x08\x08" + light_value(full)
    flicker = b"\x03\x03\x10\x20" + light_value(attributes({3: [1.0, None, 0.5]}))
    return {
        "state": state,
        "full": b"\x10" + light_value(full),
        "sine": state + anim,
        "flicker": state + flicker,
        "short": b"\x00" + light_value([False, [0.5]]),
        "strings": b"\x00" + light_value(attributes({2: [b"0.5", b"x", float("nan"), 1e300]})),
        "inner": b"\x80" + light_value(attributes({9: [2.0]})),
        "bad-mode": b"\x02\x04\x08\x08" + light_value(full),
        "not-a-table": b"\x00" + light_value(b"attrs"),
    }


@seeds("input")
def input_seeds():
    # Events: an op byte (low five bits the kind, the top bit "down"), a device
    # and a sensor byte, then the kind's values; kinds past 14 update the queue.
    def f(*values):
        return b"".join(struct.pack(">f", v) for v in values)
    update = b"\x1f\x00\x00"
    keys = b"\x82\x00\x00" + struct.pack(">I", 97) + b"\x02\x00\x00" + struct.pack(">I", 97) + update
    pointer = b"\x0b\x00\x01" + struct.pack(">ii", 10, -20) + b"\x80\x00\x02" + update
    touches = (b"\x8c\x00\x04\x01" + f(1.5, 2.5) + b"\x0c\x00\x04\x01" + f(3.0, 4.0)
               + b"\x8c\x00\x04\x02" + f(0.0, 0.0) + b"\x0d\x00\x04" + update)
    sensors = (b"\x01\x00\x06" + f(90.0) + b"\x09\x00\x07" + f(0.1, 0.2, 0.3) + b"\x0e\x00\x03" + f(-1.0)
               + b"\x0a\x00\x05" + struct.pack(">ddd", 1.0, 2.0, 3.0) + f(1.0, 2.0, 3.0) + update)
    odd = b"\x82\x01\x00" + struct.pack(">I", 0xffffffff) + b"\x8c\x02\x04\x80" + f(float("nan"), 1e38) + update
    return {"keys": keys, "pointer": pointer, "touches": touches, "sensors": sensors, "odd": odd}


@seeds("archive")
def archive_seeds():
    # The harness takes a choices byte first (bit 0: keep a stream open over the unmount).
    out = {}
    for pack in (False, True):
        kind = "pack" if pack else "zip"
        out[kind + "-sample"] = b"\x01" + archive(sample_entries(), pack)
        out[kind + "-one"] = b"\x00" + archive([(b"a", b"a" * 3000, True)], pack, b"comment")
        out[kind + "-empty"] = b"\x00" + archive([], pack)
    # the end record as far from the end as it can lie: behind the longest comment
    out["zip-longest-comment"] = b"\x00" + archive([(b"a", b"a", False)], False, b"c" * 0xffff)
    return out


@seeds("grid")
def grid_seeds():
    # The harness takes a mode byte (1: it encodes the cells' deflate bytes as
    # base64 itself; 0: the text is given), a width and a height byte (top bit:
    # four bytes of a signed size follow), a four-byte length of the first
    # text, then the tiles' text and the colours' text.
    def words(count, base):
        return struct.pack("<%dI" % count, *[(base + 7919 * i) & 0xffffffff for i in range(count)])

    def entry(mode, width, height, first, second):
        return bytes([mode, width, height]) + struct.pack(">I", len(first)) + first + second

    out = {}
    for i, (width, height) in enumerate([(0, 0), (1, 1), (3, 2), (17, 5), (39, 39)]):
        cells = width * height
        tiles, colors = raw_deflate(words(cells, 5)), raw_deflate(words(cells, 0xff0000ff))
        out["sized%02d" % i] = entry(1, width, height, tiles, colors)
        out["text%02d" % i] = entry(0, width, height, base64.b64encode(tiles), base64.b64encode(colors))
    out["short"] = entry(1, 4, 4, raw_deflate(words(3, 1)), raw_deflate(b""))
    out["beyond"] = entry(1, 2, 2, raw_deflate(bytes(100000)), raw_deflate(words(4, 2)))
    out["cut"] = entry(1, 8, 8, raw_deflate(words(64, 3))[:20], b"")
    out["huge"] = bytes([1, 0x80, 0x7f, 0xff, 0xff, 0xff, 0x80, 0xff, 0xff, 0xff, 0xff]) + bytes(4)
    return out


@seeds("oxygengrid")
def oxygengrid_seeds():
    # A mode byte (1: the harness encodes the oxygen's deflate bytes as base64
    # itself; 0: the text is given), width and height bytes, the time still to
    # step, a count of generators, each a kind byte (bit 0: no table) and its
    # cell address and rate, then the oxygen. A number is a byte: below 0x80
    # it stands for int8(byte << 1) / 2, else eight bytes of a double follow.
    def number(value):
        if isinstance(value, float):
            return b"\x80" + struct.pack(">d", value)
        return bytes([value & 0x7f])

    def generators(entries):
        out = bytes([len(entries)])
        for entry in entries:
            out += b"\x01" if entry is None else b"\x00" + number(entry[0]) + number(entry[1])
        return out

    def floats(count, base):
        return struct.pack("<%df" % count, *[(base + 37.5 * i) % 1000.0 for i in range(count)])

    def entry(mode, width, height, nextUpdate, gens, oxygen):
        return bytes([mode, width, height]) + number(nextUpdate) + generators(gens) + oxygen

    out = {}
    for i, (width, height) in enumerate([(0, 0), (1, 1), (3, 3), (17, 5), (39, 39)]):
        cells = width * height
        oxygen = raw_deflate(floats(cells, 10.0))
        out["sized%02d" % i] = entry(1, width, height, 0.05, [(0, 3), (cells - 1 if cells else 0, 9)], oxygen)
        out["text%02d" % i] = entry(0, width, height, 0, [], base64.b64encode(oxygen))
    out["beyond"] = entry(1, 2, 2, 0, [(4, 1), (-1, 1), None], raw_deflate(floats(100, 1.0)))
    out["cut"] = entry(1, 8, 8, 1e30, [(3, 2.5)], raw_deflate(floats(64, 3.0))[:20])
    out["nan"] = entry(1, 4, 4, float("nan"), [(float("nan"), float("inf"))], raw_deflate(struct.pack("<4f", float("nan"), float("inf"), -5.0, 2000.0)))
    out["junk"] = entry(0, 5, 5, 0.1, [], b"!!not base64!!")
    return out


@seeds("datastream")
def datastream_seeds():
    # The harness takes a window-bits choice byte (0: -15, 1: 15, 2: 31, then
    # two that zlib refuses), a format length byte and the format, then the
    # bytes: base64 text or deflate data, decoded and read by format.
    text = bytes(range(256)) * 3

    def entry(bits, fmt, data):
        return bytes([bits, len(fmt)]) + fmt + data

    zlib_wrapped = zlib.compress(text, 9)
    gzip = zlib.compressobj(9, zlib.DEFLATED, 31)
    return {
        "raw": entry(0, b"u8,s16,f,d", raw_deflate(text)),
        "zlib": entry(1, b"u32,u3x,8", zlib_wrapped),
        "gzip": entry(2, b"d,d,d", gzip.compress(text) + gzip.flush()),
        "base64": entry(0, b"s32,,u16", base64.b64encode(text)),
        "cut": entry(0, b"f", raw_deflate(text)[:40]),
        "badbits": entry(3, b"1", raw_deflate(text)),
        "empty": entry(0, b"", b""),
    }


@seeds("utf8")
def utf8_seeds():
    # The harness takes a flags byte (bit 0: escape quotes), a buffer size
    # byte and a four-byte code point first; the rest is the text.
    texts = ["a\u00e9\u20ac\U0001f600".encode(), "say \"hi\"\t\\".encode(),
             b"\x80\xbf", b"\xc0\x80\xc0\xaf", b"\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80",
             b"\xc3" + b"\x80" * 7, b"\xe2\x82", b"a\\x41\\u00e9\\U0001F600\\101\\", b"\xff\xfe",
             b"en_US.UTF-8", b"sr_RS.utf8@latin", "\ud7ff\ue000\uffff".encode()]
    code_points = [0x41, 0xE9, 0x20AC, 0x1F600, 0x10FFFF, 0x110000, 0xD800, 0x7F]
    return {"text%02d" % i: bytes([i & 1, (i * 5) % 24]) + struct.pack(">I", code_points[i % len(code_points)]) + text
            for i, text in enumerate(texts)}


@seeds("catalogue")
def catalogue_seeds():
    # The harness takes a key length byte and the key, then the catalogue.
    def hashpjw(text):
        h = 0
        for b in text:
            h = ((h << 4) + b) & 0xffffffff
            g = h & 0xf0000000
            if g:
                h ^= g >> 24
                h ^= g
        return h

    def mo(messages, order="<", hash_size=None):
        n = len(messages)
        size = hash_size if hash_size is not None else 2 * n + 3
        sources, translations, hashes = 28, 28 + 8 * n, 28 + 16 * n
        strings = hashes + 4 * size
        head = struct.pack(order + "7I", 0x950412de, 0, n, sources, translations, size, hashes)
        tables, pool, slots = [b"", b""], b"", [0] * size
        for i, (key, value) in enumerate(sorted(messages.items())):
            for t, text in enumerate((key, value)):
                tables[t] += struct.pack(order + "2I", len(text), strings + len(pool))
                pool += text + b"\0"
            h = hashpjw(key)
            slot = h % size
            while slots[slot]:
                slot = (slot + 1 + h % (size - 2)) % size
            slots[slot] = i + 1
        return head + tables[0] + tables[1] + struct.pack(order + "%dI" % size, *slots) + pool

    messages = {b"": b"Content-Type: text/plain\n", b"Hello": b"Bonjour", b"File": b"Fichier"}
    key = b"Hello"
    return {
        "little": bytes([len(key)]) + key + mo(messages),
        "big": bytes([len(key)]) + key + mo(messages, ">"),
        "hash3": bytes([0]) + mo(messages, "<", 3),
        "cut": bytes([0]) + mo(messages)[:60],
    }


@seeds("json")
def json_seeds():
    # The harness takes a flags byte (shifted left by 2), then the text.
    texts = [b"[1,2,null]", b'{"a":{"b":[true,false,"x\\u00e9"]},"n":-7,"r":1.5}',
             b"[4294967296, 3000000000, 1e308]", b'{"a":1} more', b"[" * 50 + b"]" * 50, b""]
    return {"text%02d" % i: bytes([i * 37 & 0xff]) + text for i, text in enumerate(texts)}


@seeds("xml")
def xml_seeds():
    return {
        "plain": b'<a x="1" y="2">hi<b/><c/><b>second</b></a>',
        "declared": b'<?xml version="1.0"?>\n<!-- c --><root v="&lt;&amp;">&quot;x&quot;</root>',
        "bom": b"\xef\xbb\xbf<bom>text</bom>",
        "cdata": b"<r><![CDATA[<not><a><tag>]]><s/></r>",
        "deep": b"<a>" * 40 + b"x" + b"</a>" * 40,
        "broken": b"<a><b>one</b><c",
    }


def emitter_description(elements, root=b"particleEmitterConfig"):
    """An emitter description of (name, values...) elements, each value in an
    attribute of its own, as the plug-in reads them by position."""
    lines = [b'<?xml version="1.0"?>', b"<" + root + b">"]
    for name, *values in elements:
        attributes = b" ".join(b'%s="%s"' % (b"abcd"[i:i + 1], value) for i, value in enumerate(values))
        lines.append(b"<%s %s/>" % (name, attributes))
    lines.append(b"</" + root + b">")
    return b"\n".join(lines)


@seeds("pexplugin")
def pexplugin_seeds():
    common = [(b"maxParticles", b"64"), (b"particleLifeSpan", b"1.5"), (b"particleLifespanVariance", b"0.5"),
              (b"startColor", b"1", b"0.5", b"0.25", b"1"), (b"startColorVariance", b"0.1", b"0", b"0.1", b"0"),
              (b"finishColor", b"0", b"0", b"0", b"0"), (b"finishColorVariance", b"0", b"0.2", b"0", b"0.3"),
              (b"startParticleSize", b"32"), (b"startParticleSizeVariance", b"8"),
              (b"finishParticleSize", b"4"), (b"FinishParticleSizeVariance", b"2"),
              (b"rotationStart", b"0"), (b"rotationStartVariance", b"45"),
              (b"rotationEnd", b"180"), (b"rotationEndVariance", b"90"),
              (b"angle", b"90"), (b"angleVariance", b"20"), (b"sourcePositionVariance", b"20", b"5"),
              (b"texture", b"spark.png"), (b"blendFuncSource", b"770"), (b"blendFuncDestination", b"1")]
    gravity = common + [(b"emitterType", b"0"), (b"gravity", b"0", b"-10"), (b"speed", b"100"),
                        (b"speedVariance", b"30"), (b"radialAcceleration", b"5"), (b"radialAccelVariance", b"2"),
                        (b"tangentialAcceleration", b"-3"), (b"tangentialAccelVariance", b"1")]
    radial = common + [(b"emitterType", b"1"), (b"maxRadius", b"100"), (b"maxRadiusVariance", b"10"),
                       (b"minRadius", b"5"), (b"rotatePerSecond", b"90"), (b"rotatePerSecondVariance", b"30")]
    odd = [(b"maxParticles", b" -3"), (b"particleLifeSpan", b"0x1p-3"), (b"speedVariance", b"nan"),
           (b"speedVariance", b"1e39"), (b"gravity", b"abc", b"1.5e", b"9"), (b"emitterType", b"99999999999")]
    return {
        "gravity": emitter_description(gravity),
        "radial": emitter_description(radial),
        "unread_root": emitter_description(gravity, b"patricleEmitterConfig"),
        "odd_values": emitter_description(odd),
        "empty": emitter_description([]),
        "deep": b"<a>" * 600 + b"</a>" * 600,
        "broken": emitter_description(gravity)[:200],
    }


@seeds("httpresponse")
def httpresponse_seeds():
    # The harness takes a verb byte (from 6 on: the transfer failed) and a body
    # chunk size byte, then the response.
    def response(status, headers, body=b""):
        head = b"HTTP/1.1 %d Status\r\n" % status
        return head + b"".join(b"%s: %s\r\n" % pair for pair in headers) + b"\r\n" + body
    responses = [
        response(200, [(b"content-length", b"11"), (b"X-Twice", b"one"), (b"X-Twice", b" two ")], b"hello world"),
        response(200, [(b"Content-Length", b"5")], b"short and long"),
        response(302, [(b"Location", b"/next"), (b"content-length", b"3")], b"abc") + response(200, [], b"final body"),
        response(404, [(b"content-length", b"9")], b"not found"),
        response(200, [(b"content-length", b"-5")], b"x"),
        response(200, [(b"content-length", b"99999999999999999999999")], b"x"),
        response(200, [(b"content-length", b"abc"), (b"content-length:12", b"")], b"x"),
        b"garbage without lines",
        b"HTTP/1.1\r\n:\r\n" + b"N" * 2000 + b": " + b"v" * 2000 + b"\r\n\r\n",
    ]
    return {"response%02d" % i: bytes([i % 12, (i * 7) & 0xff]) + data for i, data in enumerate(responses)}


@seeds("debugframes")
def debugframes_seeds():
    # A stream of frames: a four-byte big-endian body length, then a request
    # envelope whose kinds are extensions 1 to 8.
    def frame(body):
        return struct.pack(">I", len(body)) + body

    def field(number, payload):
        return bytes([(number << 3) | 2, len(payload)]) + payload

    def varint(number, value):
        out = bytes([number << 3])
        value &= 0xffffffffffffffff
        while True:
            byte = value & 0x7f
            value >>= 7
            if value:
                out += bytes([byte | 0x80])
            else:
                return out + bytes([byte])

    breakpoint = field(1, b"main.lua") + varint(2, 10) + field(3, b"x > 2")
    evaluate = varint(1, 7) + field(2, b"return a, b") + varint(3, -1) + varint(4, 0xffffffff) + varint(7, 1)
    bodies = {
        "empty": b"",
        "status": field(1, b""),
        "pause_continue": field(2, b"") + field(3, b""),
        "breakpoint": field(4, breakpoint),
        "remove": field(5, field(1, b"main.lua") + varint(2, 10)),
        "step": field(6, varint(1, 2)),
        "step_bad": field(6, varint(1, 3)),
        "evaluate": field(7, evaluate),
        "remove_all": field(8, b""),
    }
    out = {name: frame(body) for name, body in bodies.items()}
    out["several"] = b"".join(frame(body) for body in bodies.values())
    out["bad_length"] = b"\xff\xff\xff\xff" + b"abc"
    out["cut"] = frame(bodies["evaluate"])[:9]
    return out


def png_file(width, height, color_type, rows, palette=b"", alphas=b""):
    """A minimal PNG of 8-bit samples: rows are bytes of samples, filter 0."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    extra = (chunk(b"PLTE", palette) if palette else b"") + (chunk(b"tRNS", alphas) if alphas else b"")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


@seeds("image")
def image_seeds():
    # The harness takes a mode byte (0: the file follows; 1: a PNG recipe;
    # 2: a JPEG recipe, each followed by (position, mask) byte flips) and a
    # transform byte. PNG recipe: width, height, colour type choice, depth
    # choice, interlace, palette size, alpha count. JPEG recipe: width,
    # height, colour space choice, pattern and progressive bits, four colour
    # bytes.
    def samples(width, height, channels):
        return [bytes(((x * 37 + y * 101 + c * 53) & 0xff) for x in range(width) for c in range(channels))
                for y in range(height)]
    files = {
        "grey": png_file(3, 2, 0, samples(3, 2, 1)),
        "rgb": png_file(5, 3, 2, samples(5, 3, 3)),
        "rgba": png_file(4, 4, 6, samples(4, 4, 4)),
        "palette": png_file(4, 2, 3, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0])],
                            bytes(range(12)), bytes([0, 128])),
    }
    out = {}
    for name, data in files.items():
        for transform in (0, 5, 10):
            out["%s-%d" % (name, transform)] = bytes([0, transform]) + data
    for i, recipe in enumerate([[3, 2, 0, 3, 0, 0, 0], [9, 9, 1, 0, 1, 0, 0], [5, 3, 2, 2, 0, 15, 5],
                                [17, 5, 2, 3, 1, 40, 0], [4, 4, 4, 1, 0, 0, 0], [6, 6, 3, 0, 0, 0, 0]]):
        out["png-recipe%d" % i] = bytes([1, i % 16] + recipe)
    for i, recipe in enumerate([[16, 16, 0, 0, 200, 100, 50, 0], [24, 16, 0, 3, 0, 0, 0, 0],
                                [16, 8, 1, 0, 77, 0, 0, 0], [8, 8, 2, 0, 10, 20, 30, 40]]):
        out["jpeg-recipe%d" % i] = bytes([2, i * 3 % 16] + recipe)
    out["png-damaged"] = bytes([1, 0, 8, 8, 1, 0, 0, 0, 0, 0, 40, 0x10])
    out["jpeg-damaged"] = bytes([2, 0, 32, 32, 0, 1, 0, 0, 0, 0, 1, 44, 0x80])
    return out


@seeds("glversion")
def glversion_seeds():
    texts = [b"4.5 (Compatibility Profile) Mesa 22.3.6", b"OpenGL ES 2.0 Vendor 1.2", b"OpenGL ES-CM 1.1",
             b"2.1.0 Vendor text", b"1.4", b"", b"4", b"OpenGL ES", b"version four", b"OPENGL ES 3.2 \xff"]
    return {"version%02d" % i: text for i, text in enumerate(texts)}


@seeds("gpucommand")
def gpucommand_seeds():
    texts = [b"capturefullgpuframe", b"capturefullgpuframe\n", b"keypress:a", b"keypress:F5",
             b"keypress:F12", b"keypress:F", b"keypress:\xe9", b"keypress:F-258", b"keypress:",
             b"keypress:F1234567", b"keypress:G12", b"x" * 300, b"keypress:a\x00capturefullgpuframe"]
    return {"command%02d" % i: text for i, text in enumerate(texts)}


@seeds("grammar")
def grammar_seeds():
    # The harness takes a sentence length byte and the sentence, then a
    # compiled grammar table file: here the expression grammar of the parser
    # tests (identifiers, "+", "==", parentheses around an optional
    # expression, whitespace, line and block comments), whole and cut.
    def text(value):
        return b"".join(bytes([c, 0]) for c in value.encode("latin-1")) + b"\0\0"

    def i(value):
        return b"I" + struct.pack("<H", value)

    def record(kind, entries):
        return b"M" + struct.pack("<H", len(entries) + 1) + b"b" + kind + b"".join(entries)

    END, ERR, SPACE, LINE, OPEN, CLOSE, PLUS, EQ, ASSIGN, LEFT, RIGHT, ID, EXPR, TERM, OPT = range(15)
    symbols = [("EOF", 3), ("Error", 7), ("Whitespace", 2), ("Comment Line", 6), ("Comment Start", 4),
               ("Comment End", 5), ("+", 1), ("==", 1), ("=", 1), ("(", 1), (")", 1), ("Id", 1),
               ("Expr", 0), ("Term", 0), ("Opt", 0)]
    charsets = [" \t\r\n", "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", "+", "=", "(", ")", "/", "*"]
    rules = [(EXPR, [EXPR, PLUS, TERM]), (EXPR, [EXPR, EQ, TERM]), (EXPR, [TERM]), (TERM, [ID]),
             (TERM, [LEFT, OPT, RIGHT]), (OPT, [EXPR]), (OPT, [])]
    dfa = [(False, 0, [(0, 1), (1, 2), (2, 3), (3, 4), (4, 6), (5, 7), (6, 8), (7, 11)]),
           (True, SPACE, [(0, 1)]), (True, ID, [(1, 2)]), (True, PLUS, []), (True, ASSIGN, [(3, 5)]),
           (True, EQ, []), (True, LEFT, []), (True, RIGHT, []), (False, 0, [(6, 9), (7, 10)]),
           (True, LINE, []), (True, OPEN, []), (False, 0, [(6, 12)]), (True, CLOSE, [])]

    def follow(rule):
        return [(PLUS, 2, rule), (EQ, 2, rule), (RIGHT, 2, rule), (END, 2, rule)]

    lalr = [[(ID, 1, 3), (LEFT, 1, 6), (EXPR, 3, 1), (TERM, 3, 2)], [(PLUS, 1, 4), (EQ, 1, 7), (END, 4, 0)],
            follow(2), follow(3), [(ID, 1, 3), (LEFT, 1, 6), (TERM, 3, 5)], follow(0),
            [(ID, 1, 3), (LEFT, 1, 6), (RIGHT, 2, 6), (EXPR, 3, 9), (TERM, 3, 2), (OPT, 3, 10)],
            [(ID, 1, 3), (LEFT, 1, 6), (TERM, 3, 8)], follow(1), [(RIGHT, 2, 5), (PLUS, 1, 4), (EQ, 1, 7)],
            [(RIGHT, 1, 11)], follow(4)]

    out = text("GOLD Parser Tables/v1.0")
    out += record(b"P", [b"S" + text("Expressions"), b"S" + text("1"), b"S" + text("tests"), b"S" + text("about"),
                         b"B\x01", i(EXPR)])
    out += record(b"T", [i(len(symbols)), i(len(charsets)), i(len(rules)), i(len(dfa)), i(len(lalr))])
    out += record(b"I", [i(0), i(0)])
    for n, chars in enumerate(charsets):
        out += record(b"C", [i(n), b"S" + text(chars)])
    for n, (name, kind) in enumerate(symbols):
        out += record(b"S", [i(n), b"S" + text(name), i(kind)])
    for n, (head, body) in enumerate(rules):
        out += record(b"R", [i(n), i(head), b"E"] + [i(s) for s in body])
    for n, (accepting, symbol, edges) in enumerate(dfa):
        entries = [i(n), b"B" + bytes([accepting]), i(symbol), b"E"]
        for charset, target in edges:
            entries += [i(charset), i(target), b"E"]
        out += record(b"D", entries)
    for n, actions in enumerate(lalr):
        entries = [i(n), b"E"]
        for symbol, action, target in actions:
            entries += [i(symbol), i(action), i(target), b"E"]
        out += record(b"L", entries)

    sentence = b"(a)\n== b + c"
    return {
        "whole": bytes([len(sentence)]) + sentence + out,
        "cut": bytes([1]) + b"a" + out[:len(out) // 2],
        "empty": bytes([0]),
    }


# The value language of the particle data harness: an op byte, then what the
# op reads (1 a double, big-endian; 2 a signed byte; 5 a table of entries).
def lua_number(x):
    return b"\x01" + struct.pack(">d", x)


def lua_small(x):
    return b"\x02" + struct.pack("b", x)


def lua_table(*entries):
    return b"\x05" + bytes([len(entries)]) + b"".join(entries)


@seeds("particledata")
def particledata_seeds():
    # An id byte (below 224: the id is the byte mod 90), then one value.
    rows = [lua_table(lua_number(2.0), lua_small(0), lua_small(0), lua_number(1.0))] + \
           [lua_table(lua_small(0), lua_small(0), lua_small(0), lua_number(1.0))] * 4
    spread = lua_table(*([lua_number(16256.0)] + [lua_small(0)] * 14 + [b"\x06\x05"]))
    return {
        "curve": bytes([1]) + lua_table(lua_table(*rows), spread),
        "curve_four_rows": bytes([1]) + lua_table(lua_table(*rows[:4]), spread),
        "curve_string": bytes([46]) + lua_table(lua_table(*rows[:4], b"\x03\x01x"), spread),
        "vector": bytes([10]) + lua_table(lua_number(0.0), lua_number(180.0)),
        "vector_short": bytes([22]) + lua_table(lua_small(1)),
        "enum": bytes([4]) + lua_small(2),
        "enum_beyond": bytes([64]) + lua_small(8),
        "float": bytes([2]) + lua_number(1.5),
        "float_nan": bytes([2]) + b"\x06\x00",
        "bool": bytes([11]) + b"\x04\x01",
        "material": bytes([81]) + b"\x07\x01",
        "texture_as_material": bytes([81]) + b"\x07\x00",
        "id_83": bytes([83]) + lua_small(1),
        "id_nan": bytes([230]) + b"\x06\x00" + lua_small(1),
        "id_string": bytes([230]) + b"\x03\x01" + b"2" + lua_small(1),
    }


@seeds("tex")
def tex_seeds():
    # The harness takes a mode byte (0: the file follows; otherwise a recipe
    # of width - 1, height - 1, type - 1, levels - 1 and flags (1 deflated low
    # mips, 2 deflated high mip, 4 no high mip), then (position, mask) flips).
    recipes = {"rgba-plain": [15, 7, 1, 4, 0], "rgb-deflated": [31, 31, 0, 5, 3],
               "dxt1-low-deflated": [7, 7, 2, 3, 1], "dxt3-no-high": [15, 15, 3, 4, 4 | 1],
               "dxt5-one-level": [3, 3, 4, 0, 2], "over-long": [3, 3, 1, 6, 0]}
    out = {name: bytes([1] + recipe) for name, recipe in recipes.items()}
    out["damaged-size"] = bytes([1, 15, 7, 1, 4, 3, 0, 16, 0x01])
    out["damaged-block"] = bytes([1, 15, 7, 1, 4, 3, 0, 40, 0xff])
    out["raw-short"] = b"\x00TEX " + bytes(20)
    return out


@seeds("dds")
def dds_seeds():
    # The harness takes a mode byte (0: the file follows; otherwise a recipe
    # of layout choice (BGRA8, BGRX8, BGR8, 5551, 565, DXT1, DXT3, DXT5),
    # width - 1, height - 1 and mip count, then (position, mask) flips).
    out = {"layout%d" % i: bytes([1, i, 7, 3 + i, i % 4]) for i in range(8)}
    out["mips-beyond"] = bytes([1, 0, 3, 3, 0, 0, 28, 9])
    out["no-caps"] = bytes([1, 5, 7, 7, 3, 0, 8, 1])
    out["fourcc-atc"] = bytes([1, 5, 7, 7, 1, 0, 84, ord("A") ^ ord("D")])
    return out


@seeds("ktx")
def ktx_seeds():
    # The harness takes a mode byte (0: the file follows; otherwise a recipe
    # of width - 1, height - 1, level count and key-value choice (0, 4, 8
    # bytes), then (position, mask) flips).
    out = {"plain%d" % i: bytes([1, 4 * i + 3, 15, i, 0]) for i in range(4)}
    out["key-value"] = bytes([1, 7, 7, 1, 1])
    out["endianness"] = bytes([1, 7, 7, 1, 0, 0, 12, 0x05])
    return out


@seeds("pvr")
def pvr_seeds():
    # The harness takes a cut byte (bytes dropped from the end), a mode byte
    # (0: the file follows; otherwise a recipe of width, height and data
    # length, then (position, mask) flips).
    out = {"whole%d" % i: bytes([0, 1, 8 << i, 8, 16 * i]) for i in range(3)}
    out["cut"] = bytes([5, 1, 8, 8, 100])
    out["tag-moved"] = bytes([0, 1, 8, 8, 1, 0, 44, 0xff])
    return out


@seeds("gzip")
def gzip_seeds():
    # The harness takes a mode byte (bit 0: gzip the rest itself; bit 1: then
    # flip a byte of it) and the rest.
    text = b"".join(b"TEX row %d\n" % i for i in range(300))
    wrapped = zlib.compressobj(9, zlib.DEFLATED, 31)
    whole = wrapped.compress(text) + wrapped.flush()
    return {"made": b"\x01" + text, "flipped": b"\x07" + text, "given": b"\x00" + whole,
            "cut": b"\x00" + whole[:-3], "empty": b"\x01"}


@seeds("audioproject")
def audioproject_seeds():
    # The harness takes a clock step byte (times 40 ms), then the project text.
    projects = [
        b'{"name":"p","categories":[{"name":"Music","volume":0.5}],"reverb_presets":[{"name":"Cave","room":-1000,'
        b'"decay_time":2.9}],"groups":[{"name":"g","events":[{"name":"e","length_ms":1000,"mode_3d":true,'
        b'"max_playbacks":2,"parameters":["rpm"],"user_properties":{"Duck_Music":0.3,"DisableCutoff":1},'
        b'"sounds":[{"length_ms":900,"markers_ms":[500,0,500]},{"name":"slot","programmer":true}]}]}]}',
        b'{"name":"q","groups":[{"name":"a","events":[{"name":"x","length_ms":-1},{"name":"y"}]},{"name":"b"}]}',
        b'{"name":"r","groups":[{"name":"g","events":[{"name":"e","sounds":[]}]}]}',
        b'{"name":"s","groups":[{"name":"g","events":[{"name":"e","length_ms":"1"}]}]}',
        b'{"name":"t/u"}', b'[]', b'{',
        b'{"name":"v",\n "groups":[{"name":"g","events":[{"name":"e"}]}]\n "categories":[]}',
        b'{"name":"w","groups":[{"name":"\\u00zz' + b'x' * 300 + b'"}]}',
    ]
    return {"project%02d" % i: bytes([i * 9]) + text for i, text in enumerate(projects)}


def voice_bank(entries, key=b""):
    """A voice bank of (name, rate, samples) entries, XORed with the key when given."""
    out = b"FSB\x01" + struct.pack("<I", len(entries))
    for name, rate, samples in entries:
        out += name.ljust(32, b"\0")[:32] + struct.pack("<II", rate, samples)
    for _, _, samples in entries:
        out += b"\0" * (2 * samples)
    if key:
        out = bytes(b ^ key[i % len(key)] for i, b in enumerate(out))
    return out


@seeds("voicebank")
def voicebank_seeds():
    # The harness takes an inclusion byte (odd: open only that entry), then the bank.
    lines = [(b"hello.wav", 8000, 40), (b"BYE", 16000, 8)]
    banks = [voice_bank(lines), voice_bank(lines, b"fuzzkey"), voice_bank([]), voice_bank(lines)[:-5],
             voice_bank(lines)[:20], b"FSB\x01\xff\xff\xff\xff"]
    return {"bank%02d" % i: bytes([i]) + bank for i, bank in enumerate(banks)}


def wav(rate, channels, bits, frames, fmt=1, riff_size=None, extensible=False):
    """A WAV file of a ramp; integer PCM (fmt 1) or float (fmt 3)."""
    width = bits // 8
    if fmt == 3:
        data = b"".join(struct.pack("<f", (i % 200) / 100.0 - 1.0) for i in range(frames * channels))
    else:
        data = bytes((i * 7) & 0xFF for i in range(frames * channels * width))
    if extensible:
        chunk = struct.pack("<HHIIHHHHIH14s", 0xFFFE, channels, rate, rate * channels * width, channels * width,
                            bits, 22, bits, 3, fmt, b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")
    else:
        chunk = struct.pack("<HHIIHH", fmt, channels, rate, rate * channels * width, channels * width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(chunk)) + chunk + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body) if riff_size is None else riff_size) + body


def flac_crc8(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def flac_crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac(rate, samples, comment_count=None):
    """A mono 16-bit FLAC stream of one frame with a verbatim subframe; with a
    comment count, a comment block claiming that many comments follows
    STREAMINFO."""
    count = len(samples)
    info = struct.pack(">HH", count, count) + b"\0\0\0\0\0\0"
    info += ((rate << 44) | (0 << 41) | (15 << 36) | count).to_bytes(8, "big") + b"\0" * 16
    # fixed block size, the size (16 bits) and the rate (STREAMINFO's) after the
    # header, mono, 16 bits, frame 0
    header = bytes([0xFF, 0xF8, 0x70, 0x08, 0x00]) + struct.pack(">H", count - 1)
    header += bytes([flac_crc8(header)])
    body = bytes([0x02]) + b"".join(struct.pack(">h", s) for s in samples)
    frame = header + body
    frame += struct.pack(">H", flac_crc16(frame))
    if comment_count is None:
        return b"fLaC" + bytes([0x80, 0, 0, 34]) + info + frame
    comments = struct.pack("<I", 4) + b"seed" + struct.pack("<I", comment_count)
    return b"fLaC" + bytes([0, 0, 0, 34]) + info + bytes([0x84]) + len(comments).to_bytes(3, "big") + comments + frame


@seeds("samplefile")
def samplefile_seeds():
    # The harness takes a read-size byte first, then the file.
    tone = [int(12000 * ((i % 40) - 20) / 20) for i in range(400)]
    files = [wav(8000, 1, 16, 400), wav(44100, 2, 16, 300), wav(22050, 1, 8, 500), wav(48000, 1, 24, 100),
             wav(16000, 1, 32, 200, fmt=3), wav(8000, 2, 16, 100, extensible=True),
             wav(8000, 1, 16, 400)[:300], wav(8000, 1, 16, 400, riff_size=0xFFFFFFFF), wav(5, 1, 16, 10),
             wav(8000, 6, 16, 10), flac(8000, tone), flac(8000, tone)[:60], flac(8000, tone, comment_count=0xFF000000),
             b"OggS\x00\x02" + b"\x00" * 20 + b"\x01\x1e\x01vorbis" + b"\x00" * 30, b"", b"not a sound"]
    return {"file%02d" % i: bytes([i * 3]) + data for i, data in enumerate(files)}


@seeds("particleprogram")
def particleprogram_seeds():
    # The harness takes the register count and a t1 byte first, then the program.
    def const(v):
        return bytes([1]) + struct.pack("<f", v)
    def reg(n):
        return bytes([2, n])
    field = lambda n: bytes([4, n])
    programs = [
        b"\x00",
        b"\x0e\x00",
        bytes([1]) + reg(4) + const(2) + reg(0) + b"\x00",
        bytes([4]) + reg(5) + const(2.5) + const(0) + const(1) + bytes([19]) + reg(6) + const(370) + const(0) + const(360) + b"\x00",
        bytes([6]) + reg(4) + const(0) + const(8) + struct.pack("<I", 3) + bytes([17]) + field(2) + b"\x00",
        bytes([14, 11]) + reg(7) + reg(8) + const(1) + const(2) + bytes([18]) + field(10) + const(1) + const(0) + b"\x00",
        bytes([9]) + reg(255) + field(11) + reg(3) + const(0) + b"\x00",
        bytes([5]) + reg(4) + const(1) + const(0) + bytes([12]),
        bytes([99, 0]),
    ]
    return {"program%02d" % i: bytes([4 + 3 * i, 128]) + p for i, p in enumerate(programs)}
def recipe_bytes(salt, length=80):
    """A recipe's choice bytes: any bytes are a whole recipe, so a spread of
    values reaches every count and encoding the recipe makers take."""
    return [(i * 37 + salt * 11 + (i * i) % 7) % 256 for i in range(length)]


def asset_file(magic, payload, stated=None):
    """An animation or rig file: magic, inflated size, a spare word, raw deflate."""
    size = len(payload) if stated is None else stated
    return magic + struct.pack("<II", size, 0) + raw_deflate(payload)


@seeds("animfile")
def animfile_seeds():
    # The harness takes a mode byte (0: the file follows; otherwise a recipe
    # of start, duration, encoding, joint groups with their curves and mesh
    # groups with theirs, see fuzz_animfile.cpp), then (position, mask) flips.
    out = {"recipe%02d" % salt: bytes([1] + recipe_bytes(salt)) for salt in range(8)}
    out["damaged-size"] = bytes([1] + recipe_bytes(3) + [0, 5, 0x40])
    out["damaged-curve-count"] = bytes([1] + recipe_bytes(4) + [0, 21, 0x7f])
    # one joint curve of two f32 keys, written here
    payload = struct.pack("<ffBIH", 0.0, 1.0, 0, 1, 1) + struct.pack("<HBBHHfHf", 0, 1, 3, 2, 0, 1.0, 65535, 2.0) + \
        struct.pack("<H", 0)
    out["raw-clip"] = b"\x00" + asset_file(b"ANM ", payload)
    out["raw-stated-larger"] = b"\x00" + asset_file(b"ANM ", payload, len(payload) + 1)
    out["raw-short"] = b"\x00ANM " + bytes(4)
    return out


@seeds("rigfile")
def rigfile_seeds():
    # The harness takes a mode byte (0: the file follows; otherwise a recipe
    # of joints, meshes, attributes, vertices and subsets, see
    # fuzz_rigfile.cpp), then (position, mask) flips.
    out = {"recipe%02d" % salt: bytes([1] + recipe_bytes(salt, 160)) for salt in range(8)}
    out["damaged-parent"] = bytes([1] + recipe_bytes(2, 160) + [0, 50, 0x01])
    out["damaged-vertex-count"] = bytes([1] + recipe_bytes(5, 160) + [0, 90, 0x80])
    # one joint and one mesh of two 2-float vertices drawn by one subset
    joint = struct.pack("<H", 4) + b"root" + struct.pack("<9fH", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0xFFFF)
    subset = struct.pack("<H", 1) + b"s" + struct.pack("<BHHf6fH", 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2) + \
        struct.pack("<HH", 0, 1)
    mesh = struct.pack("<BHH", 0, 0, 1) + subset + struct.pack("<BBBI", 1, 3, 2, 2) + struct.pack("<4f", 0, 0, 1, 1)
    payload = struct.pack("<H", 1) + joint + struct.pack("<B", 1) + mesh
    out["raw-rig"] = b"\x00" + asset_file(b"RIG ", payload)
    out["raw-stated-smaller"] = b"\x00" + asset_file(b"RIG ", payload, len(payload) - 1)
    return out


@seeds("bmfont")
def bmfont_seeds():
    # The harness takes a texture count byte (0 to 3), then the description.
    whole = (b'info face="Seed Font" size=32 bold=0 italic=0\n'
             b"common lineHeight=36 base=29 scaleW=256 scaleH=256 pages=2\n"
             b'page id=0 file="page.png"\npage id=1 file="other page.png"\n'
             b"chars count=2\n"
             b"char id=65 x=10 y=20 width=18 height=22 xoffset=1 yoffset=7 xadvance=19 page=0 chnl=15\n"
             b"char id=86 x=30 y=20 width=17 height=22 xoffset=0 yoffset=7 xadvance=17 page=1 chnl=15\r\n"
             b"kernings count=2\nkerning first=65 second=86 amount=-2\nkerning first=86 second=65 amount=-1.5\n")
    texts = {
        "whole": whole,
        "no-info": whole.split(b"\n", 1)[1],
        "reordered": b"\n".join(reversed(whole.split(b"\n"))),
        "quotes": b'info size=12\ncommon pages=1\npage id=0 file="a \\" b"\npage id=0 file="""\npage id=0 file="open\n',
        "page-ids": b"info size=8\ncommon pages=1\npage id=5 file=x\npage id=-1 file=x\npage id=0 file=page.png\n",
        "huge-pages": b"info size=8\ncommon pages=2147483647\ncommon pages=-3\n",
        "nul": b"info size=8\nchar id=1 xadvance=2\0char id=2\n",
        "cut-in-a-line": whole[:whole.index(b"xadvance=17")],
        "cut-at-a-line": whole[:whole.index(b"char id=86")],
        "cut-kernings": whole[:whole.index(b"kerning first=86")],
        "cut-in-a-value": whole[:whole.index(b"amount=-1.5") + len(b"amount=")],
        "cut-in-a-quote": whole[:whole.index(b"other page")],
        "cut-before-chars": whole[:whole.index(b"chars count")],
        "no-last-break": whole.rstrip(b"\n"),
        "no-last-break-spaced": whole.rstrip(b"\n") + b" \t",
        "binary": bytes(range(256)),
        "empty": b"",
    }
    return {name: bytes([i % 4]) + text for i, (name, text) in enumerate(texts.items())}


@seeds("fontpage")
def fontpage_seeds():
    # The harness takes a mode byte (0: drawn page; 1: file bytes), a code
    # string length and the codes, then for a drawn page its width and
    # height, four RGBA colours (big-endian words, red in the low byte) and
    # 2-bit palette indices four to a byte, row by row.
    def drawn(codes, width, height, pixels):
        colors = [0x00000000, 0xff0000ff, 0xffffffff, 0xff00ff00]
        packed = bytearray()
        flat = [pixels.get((x, y), 0) for y in range(height) for x in range(width)]
        for i in range(0, len(flat), 4):
            group = flat[i:i + 4] + [0] * (4 - len(flat[i:i + 4]))
            packed.append(group[0] | group[1] << 2 | group[2] << 4 | group[3] << 6)
        return bytes([0, len(codes)]) + codes + bytes([width - 1, height - 1]) + \
            b"".join(struct.pack(">I", c) for c in colors) + bytes(packed)

    def cells(baseline, top, bottom, markers, marker=1):
        pixels = {(0, baseline): marker}
        for i, x in enumerate(markers):
            pixels[(x, baseline)] = marker
            if i + 1 < len(markers):
                pixels[(x + 1, top)] = marker
                pixels[(x + 1, bottom)] = marker
        return pixels

    two = cells(20, 5, 26, [3, 14, 30])
    two.update({(x, y): 2 for x in range(5, 12) for y in range(8, 21)})
    rows = cells(10, 2, 14, [2, 8, 14], 1)
    rows.update(cells(20, 15, 24, [2, 9], 3))
    rows.update({(4, 9): 2, (10, 12): 2, (4, 18): 2})
    repeated = dict(two)
    repeated[(4, 15)] = 1
    return {
        "two-cells": drawn(b"AB", 40, 32, two),
        "short-codes": drawn(b"A", 40, 32, two),
        "utf8-codes": drawn("\u00e9\u4e2d".encode(), 40, 32, two),
        "two-rows": drawn(b"abc", 20, 26, rows),
        "repeated-marker": drawn(b"AB", 40, 32, repeated),
        "no-markers": drawn(b"AB", 8, 8, {(2, 2): 2}),
        "not-an-image": bytes([1, 2]) + b"AB" + b"this is no image",
    }


@seeds("markup")
def markup_seeds():
    # The harness takes the whole input as the text box's string.
    texts = ["Hello <b>world</b>!", "a<c:f00>red<>b", "<c:8><c:80><c:1234><c:ff00007><c:ff000080><c:>x",
             "<c:ff000000f>", "<c:ff 00>", "a<<b", "<<b>", "x < y and y > z", "< b>x", "<code><c>y",
             "a</>b<>c</x>d", "end<", "tag</open", "<b>\u4e2d<b\t>", "<c>no font</c>"]
    out = {"text%02d" % i: text.encode() for i, text in enumerate(texts)}
    out["invalid-utf8"] = b"<b>\xff\xfe\xc0\x80<c:f\xe4>\xed\xa0\x80</\x80>"
    out["nul"] = b"<b>a\x00<c:f00>b"
    return out


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or sorted(GENERATORS)
    for name in names:
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        for file_name, data in GENERATORS[name]().items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
