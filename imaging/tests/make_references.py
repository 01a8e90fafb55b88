#!/usr/bin/python3
"""Writes the expected pixels that imaging_tests compare against, from decoders
that are not ours. Run once, with Debian's python3 (pydicom, numpy, gdcm), DCMTK,
GDCM's, OpenJPEG's and OpenJPH's tools installed (dcmtk, libgdcm-tools,
libopenjp2-tools, openjph-tools); the outputs are committed:

    /usr/bin/python3 imaging/tests/make_references.py [--shared ../shared]

Outputs in imaging/tests/data/:
  stored.tsv    per corpus image and frame: the stored values (masked,
                sign-extended, colour frames in RGB) as an FNV-1a 64 hash of
                their int32 little-endian bytes, and a grid of 12 x 12 samples
  display.tsv   per corpus image and frame: a 16 x 16 grid of the 8-bit frame
                DCMTK's dcm2pnm shows (first window, else first VOI LUT, else
                min-max; MONOCHROME1 and Presentation LUT Shape applied); for
                segmented palettes, which dcm2pnm does not read, pydicom's
                apply_color_lut scaled to 8 bits
  fixtures/*.dcm small images made here (pydicom writes, DCMTK compresses),
                each named after what it shows, with their rows in
                stored.tsv / display.tsv
  windows.tsv   window cases: input value, centre, width, function and the
                8-bit output of pydicom's apply_windowing

Oracles: native data through pydicom's numpy handler, RLE through pydicom's
own RLE decoder, JPEG through DCMTK's dcmdjpeg (IJG), JPEG-LS through DCMTK's
dcmdjpls, JPEG 2000 through GDCM, HTJ2K through OpenJPEG's opj_decompress
(ours uses OpenJPH). A grid position is (2i+1) * rows / (2n) for row i (integer
division), the same for columns.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.encaps import encapsulate, generate_pixel_data_frame
from pydicom.pixel_data_handlers import numpy_handler, rle_handler, gdcm_handler
from pydicom.pixel_data_handlers.util import (apply_color_lut, apply_modality_lut,
                                              apply_windowing,
                                              convert_color_space)
from pydicom.uid import (ExplicitVRBigEndian, ExplicitVRLittleEndian, RLELossless,
                         generate_uid)

# pydicom 2.3 predates the HTJ2K transfer syntaxes and will not write a file in one
# unless its UID table knows them.
for _uid, _name in (("1.2.840.10008.1.2.4.201", "HTJ2K Lossless"),
                    ("1.2.840.10008.1.2.4.202", "HTJ2K RPCL Lossless"),
                    ("1.2.840.10008.1.2.4.203", "HTJ2K")):
    pydicom._uid_dict.UID_dictionary.setdefault(
        _uid, (_name, "Transfer Syntax", "", "", _name.replace(" ", "")))

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
FIXTURES = os.path.join(DATA, "fixtures")
CORPUS_DIR = None
STORED_GRID = 12
DISPLAY_GRID = 16

JPEG_SYNTAXES = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
                 "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70"}
JPEG_LS_SYNTAXES = {"1.2.840.10008.1.2.4.80", "1.2.840.10008.1.2.4.81"}
J2K_SYNTAXES = {"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"}
HTJ2K_SYNTAXES = {"1.2.840.10008.1.2.4.201", "1.2.840.10008.1.2.4.202",
                  "1.2.840.10008.1.2.4.203"}
LOSSY_SYNTAXES = {"1.2.840.10008.1.2.4.50", "1.2.840.10008.1.2.4.51",
                  "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.4.91",
                  "1.2.840.10008.1.2.4.203"}


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def fnv1a64(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def grid(frame, n, as_float=False):
    """frame: rows x cols (x samples) array; the n x n grid, samples interleaved."""
    rows, cols = frame.shape[:2]
    values = []
    for i in range(n):
        y = (2 * i + 1) * rows // (2 * n)
        for j in range(n):
            x = (2 * j + 1) * cols // (2 * n)
            cell = np.atleast_1d(frame[y, x])
            values.extend(repr(float(v)) if as_float else str(int(v)) for v in cell)
    return ",".join(values)


def read(path):
    ds = pydicom.dcmread(path, force=True)
    if "TransferSyntaxUID" not in ds.file_meta:
        # A bare data set without a meta group is implicit VR little endian.
        ds.file_meta.TransferSyntaxUID = pydicom.uid.ImplicitVRLittleEndian
    return ds


def syntax_of(ds):
    meta = getattr(ds, "file_meta", None)
    return str(getattr(meta, "TransferSyntaxUID", "")) if meta is not None else ""


def frames_of(array, ds):
    """The array with a leading frame axis and a trailing sample axis for colour."""
    count = int(getattr(ds, "NumberOfFrames", 1) or 1)
    if count == 1:
        array = array[np.newaxis, ...]
    return array


def masked(array, ds, shift=0):
    """Stored values: Bits Stored masking and sign extension (native data sits High Bit +
    1 - Bits Stored bits up in its container)."""
    bits = int(ds.BitsStored)
    values = array.astype(np.int64) >> shift
    if bits < 32:
        values &= (1 << bits) - 1
        if int(getattr(ds, "PixelRepresentation", 0)) == 1:
            values = np.where(values >= (1 << (bits - 1)), values - (1 << bits), values)
    return values


def jpeg_frame_sizes(ds):
    """(width, height) of each frame's SOF marker."""
    sizes = []
    count = int(getattr(ds, "NumberOfFrames", 1) or 1)
    for frame in generate_pixel_data_frame(ds.PixelData, count):
        at = 2
        size = None
        while at + 4 <= len(frame):
            marker, length = frame[at + 1], struct.unpack(">H", frame[at + 2:at + 4])[0]
            if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
                height, width = struct.unpack(">HH", frame[at + 5:at + 9])
                size = (width, height)
                break
            at += 2 + length
        sizes.append(size)
    return sizes


def top_left_placement(frames, ds, numbers=None):
    """DCMTK copies a frame smaller than Rows x Columns into the start of the frame
    buffer as it comes; the pixels of such a frame, placed at the top left, rest zero.
    numbers: the frame number of each entry of frames (default: all in order)."""
    rows, cols = int(ds.Rows), int(ds.Columns)
    sizes = jpeg_frame_sizes(ds)
    placed = frames.copy()
    for k, n in enumerate(numbers if numbers is not None else range(len(frames))):
        size = sizes[n]
        if size is None or size == (cols, rows):
            continue
        width, height = size
        samples = 3 if frames[k].ndim == 3 else 1
        flat = frames[k].reshape(-1)[:width * height * samples]
        placed[k] = 0
        placed[k][:height, :width] = flat.reshape(frames[k][:height, :width].shape)
    return placed


def native_copy(path, work):
    return os.path.join(work, os.path.basename(path) + ".native.dcm")


def decoded_by_dcmtk(path, tool, work):
    out = native_copy(path, work)
    run(tool, path, out)
    return read(out)


def opj_frames(ds, work):
    frames = []
    count = int(getattr(ds, "NumberOfFrames", 1) or 1)
    for n, codestream in enumerate(generate_pixel_data_frame(ds.PixelData, count)):
        source = os.path.join(work, "frame%d.j2c" % n)
        target = os.path.join(work, "frame%d.rawl" % n)
        with open(source, "wb") as f:
            f.write(codestream)
        run("opj_decompress", "-i", source, "-o", target)
        samples = int(ds.SamplesPerPixel)
        dtype = np.uint8 if int(ds.BitsAllocated) == 8 else np.uint16
        with open(target, "rb") as f:
            planes = np.frombuffer(f.read(), dtype=dtype if dtype == np.uint8 else "<u2")
        # opj_decompress writes RAWL output (little endian) one component plane after another.
        planes = planes.reshape(samples, int(ds.Rows), int(ds.Columns))
        frames.append(np.moveaxis(planes, 0, -1) if samples > 1 else planes[0])
    return np.stack(frames)


def expected_stored(path, work):
    """(frames array, tolerance, oracle) for one file."""
    ds = read(path)
    syntax = syntax_of(ds)
    photometric = str(ds.PhotometricInterpretation)
    tolerance = 2 if syntax in LOSSY_SYNTAXES else 0
    shift = 0
    if syntax in JPEG_SYNTAXES:
        native = decoded_by_dcmtk(path, "dcmdjpeg", work)
        array, oracle = native.pixel_array, "DCMTK dcmdjpeg"
        photometric = str(native.PhotometricInterpretation)
    elif syntax in JPEG_LS_SYNTAXES:
        try:
            native = decoded_by_dcmtk(path, "dcmdjpls", work)
            array, oracle = native.pixel_array, "DCMTK dcmdjpls"
        except subprocess.CalledProcessError:
            # dcmdjpls refuses a few valid files (7 bits stored in 8): GDCM reads them.
            run("gdcmconv", "--raw", path, native_copy(path, work))
            array, oracle = read(native_copy(path, work)).pixel_array, "GDCM"
    elif syntax in J2K_SYNTAXES:
        run("gdcmconv", "--raw", path, native_copy(path, work))
        ds.decompress(handler_name="gdcm")
        array, oracle = ds.pixel_array, "GDCM"
        if photometric in ("YBR_RCT", "YBR_ICT"):
            photometric = "RGB"
    elif syntax in HTJ2K_SYNTAXES:
        array, oracle = opj_frames(ds, work), "OpenJPEG opj_decompress"
        ds.PixelData = array.astype(np.uint8 if int(ds.BitsAllocated) == 8 else np.uint16).tobytes()
        ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
        if ds.PhotometricInterpretation in ("YBR_RCT", "YBR_ICT"):
            ds.PhotometricInterpretation = "RGB"
        ds.save_as(native_copy(path, work), write_like_original=False)
        return masked(array, ds), tolerance, oracle
    elif syntax == RLELossless:
        run("dcmdrle", path, native_copy(path, work))
        array, oracle = rle_handler.get_pixeldata(ds), "pydicom RLE"
        array = planar_to_interleaved(array.reshape(rle_shape(ds)), ds)
        shift = int(ds.HighBit) + 1 - int(ds.BitsStored)
    else:
        array, oracle = ds.pixel_array, "pydicom numpy"
        shift = int(ds.HighBit) + 1 - int(ds.BitsStored)
    array = frames_of(array, ds)
    if syntax in JPEG_SYNTAXES:
        array = top_left_placement(array, ds)
    if photometric.startswith("YBR_"):
        array = convert_color_space(array, "YBR_FULL" if photometric == "YBR_FULL_422" else photometric,
                                    "RGB", per_frame=True)
        tolerance = max(tolerance, 1)
    return masked(array, ds, shift), tolerance, oracle


def rle_shape(ds):
    """pydicom's RLE decoder gives colour frames one plane after another."""
    count = int(getattr(ds, "NumberOfFrames", 1) or 1)
    shape = [int(ds.Rows), int(ds.Columns)]
    if int(ds.SamplesPerPixel) > 1:
        shape = [int(ds.SamplesPerPixel)] + shape
    return ([count] if count > 1 else []) + shape


def planar_to_interleaved(array, ds):
    if int(ds.SamplesPerPixel) > 1:
        return np.moveaxis(array, -3, -1)
    return array


def display_frames(path, frames, work):
    """8-bit frames from dcm2pnm (given a native copy when the file is compressed), with
    our choice of VOI."""
    original = read(path)
    if os.path.exists(native_copy(path, work)):
        path = native_copy(path, work)
    ds = read(path)
    voi = []
    if "WindowCenter" in ds and "WindowWidth" in ds:
        voi = ["+Wi", "1"]
    elif "VOILUTSequence" in ds:
        voi = ["+Wl", "1"]
    else:
        voi = ["+Wm"]
    if str(ds.PhotometricInterpretation) not in ("MONOCHROME1", "MONOCHROME2"):
        voi = []
    if "SegmentedRedPaletteColorLookupTableData" in ds:
        top = 2 ** int(ds.RedPaletteColorLookupTableDescriptor[2]) - 1
        array = frames_of(ds.pixel_array, ds)
        return [np.rint(apply_color_lut(array[f], ds) * 255.0 / top).astype(np.uint8)
                for f in frames]
    shown = []
    for frame in frames:
        out = os.path.join(work, "shown.pnm")
        run("dcm2pnm", *voi, "+F", str(frame + 1), "+op", path, out)
        shown.append(read_pnm(out))
    if syntax_of(original) in JPEG_SYNTAXES:
        # Frames smaller than the image: as the stored values, placed at the top left.
        placed = top_left_placement(np.stack(shown), original, frames)
        shown = list(placed)
    return shown


def read_pnm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    kind, width, height = fields[0], int(fields[1]), int(fields[2])
    samples = 3 if kind == b"P6" else 1
    pixels = np.frombuffer(data[at:at + width * height * samples], dtype=np.uint8)
    return pixels.reshape((height, width, samples) if samples == 3 else (height, width))


def frames_to_check(count):
    """Every frame of small series; a spread of a long one."""
    if count <= 12:
        return list(range(count))
    picks = {0, 1, count // 2, count - 1}
    return sorted(picks)


def write_rows(stored_out, display_out, name, path, work, frames=None, display=True):
    expected, tolerance, oracle = expected_stored(path, work)
    count = expected.shape[0]
    frames = frames if frames is not None else frames_to_check(count)
    for f in frames:
        frame = expected[f]
        samples = frame.shape[2] if frame.ndim == 3 else 1
        digest = fnv1a64(frame.astype("<i4").tobytes())
        stored_out.write("\t".join([name, str(f + 1), str(frame.shape[0]), str(frame.shape[1]),
                                    str(samples), str(tolerance), digest, oracle,
                                    grid(frame, STORED_GRID)]) + "\n")
    if display:
        for f, shown in zip(frames, display_frames(path, frames, work)):
            samples = shown.shape[2] if shown.ndim == 3 else 1
            display_out.write("\t".join([name, str(f + 1), str(shown.shape[0]),
                                         str(shown.shape[1]), str(samples),
                                         grid(shown, DISPLAY_GRID)]) + "\n")


# ------------------------------------------------------------------ fixtures

def base_image(rows, cols, photometric="MONOCHROME2", samples=1, bits=8, stored=None,
               signed=False, syntax=ExplicitVRLittleEndian):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    meta.MediaStorageSOPInstanceUID = generate_uid()
    meta.TransferSyntaxUID = syntax
    ds = Dataset()
    ds.file_meta = meta
    ds.is_little_endian = syntax != ExplicitVRBigEndian
    ds.is_implicit_VR = False
    ds.SOPClassUID = meta.MediaStorageSOPClassUID
    ds.SOPInstanceUID = meta.MediaStorageSOPInstanceUID
    ds.Modality = "OT"
    ds.Rows = rows
    ds.Columns = cols
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    ds.BitsAllocated = bits
    ds.BitsStored = stored if stored is not None else bits
    ds.HighBit = ds.BitsStored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if samples > 1:
        ds.PlanarConfiguration = 0
    return ds


def save(ds, name):
    # The instance UID follows from the name, so a file made again is the same file.
    uid = generate_uid(entropy_srcs=["tarvex imaging fixture", name])
    ds.SOPInstanceUID = uid
    ds.file_meta.MediaStorageSOPInstanceUID = uid
    path = os.path.join(FIXTURES, name)
    ds.save_as(path, write_like_original=False)
    return path


def ramp(rows, cols, top, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:rows, 0:cols]
    values = (x * 37 + y * 101) % (top + 1)
    noise = rng.integers(0, max(2, top // 16), size=(rows, cols))
    return np.clip(values + noise, 0, top)


def make_fixtures(work):
    """Small images, each named after what it shows; returns [(name, path, options)]."""
    os.makedirs(FIXTURES, exist_ok=True)
    made = []

    # JPEG lossless from DCMTK: every selection value, a point transform, 8/12/16 bits,
    # signed, colour.
    gray16 = base_image(40, 52, bits=16, stored=12)
    gray16.PixelData = ramp(40, 52, 4095, 1).astype("<u2").tobytes()
    source16 = save(gray16, "src_gray12.dcm")
    for sv in range(1, 8):
        name = "jpeg_lossless_sv%d_12bit.dcm" % sv
        run("dcmcjpeg", "+un", "+el", "+sv", str(sv), source16, os.path.join(FIXTURES, name))
        made.append(name)
    run("dcmcjpeg", "+un", "+el", "+sv", "1", "+pt", "2", source16,
        os.path.join(FIXTURES, "jpeg_lossless_point_transform.dcm"))
    made.append("jpeg_lossless_point_transform.dcm")

    full16 = base_image(33, 47, bits=16, stored=16, signed=True)
    values = ramp(33, 47, 65535, 2).astype(np.int64) - 32768
    full16.PixelData = values.astype("<i2").tobytes()
    run("dcmcjpeg", "+un", "+el", "+sv", "6", save(full16, "src_signed16.dcm"),
        os.path.join(FIXTURES, "jpeg_lossless_signed_16bit.dcm"))
    made.append("jpeg_lossless_signed_16bit.dcm")

    rgb = base_image(30, 41, photometric="RGB", samples=3)
    channels = [ramp(30, 41, 255, s) for s in (3, 4, 5)]
    rgb.PixelData = np.stack(channels, axis=-1).astype(np.uint8).tobytes()
    source_rgb = save(rgb, "src_rgb.dcm")
    run("dcmcjpeg", "+un", "+el", "+sv", "7", source_rgb,
        os.path.join(FIXTURES, "jpeg_lossless_rgb_sv7.dcm"))
    made.append("jpeg_lossless_rgb_sv7.dcm")

    # 12-bit lossy JPEG (extended process): decoded if the system's JPEG library can.
    run("dcmcjpeg", "+un", "+ee", source16, os.path.join(FIXTURES, "jpeg_extended_12bit.dcm"))
    made.append("jpeg_extended_12bit.dcm")
    # Progressive and baseline colour with 4:2:2 from DCMTK.
    run("dcmcjpeg", "+un", "+eb", source_rgb, os.path.join(FIXTURES, "jpeg_baseline_ybr422.dcm"))
    made.append("jpeg_baseline_ybr422.dcm")

    # JPEG-LS interleave modes and near-lossless.
    for mode in ("il", "is", "in"):
        name = "jpegls_rgb_%s.dcm" % mode
        run("dcmcjpls", "+un", "+" + mode, source_rgb, os.path.join(FIXTURES, name))
        made.append(name)
    run("dcmcjpls", "+un", "+en", source16, os.path.join(FIXTURES, "jpegls_near_lossless_12bit.dcm"))
    made.append("jpegls_near_lossless_12bit.dcm")

    # RLE of 16-bit and planar colour data (DCMTK's encoder).
    run("dcmcrle", source16, os.path.join(FIXTURES, "rle_16bit.dcm"))
    made.append("rle_16bit.dcm")
    run("dcmcrle", source_rgb, os.path.join(FIXTURES, "rle_rgb.dcm"))
    made.append("rle_rgb.dcm")

    # Native layouts whose expected values are the values put in.
    planar = base_image(30, 41, photometric="RGB", samples=3)
    planar.PlanarConfiguration = 1
    planar.PixelData = np.stack(channels, axis=0).astype(np.uint8).tobytes()
    save(planar, "native_rgb_planar.dcm")
    made.append("native_rgb_planar.dcm")

    bigendian = base_image(20, 24, bits=16, stored=12, syntax=ExplicitVRBigEndian)
    bigendian.PixelData = ramp(20, 24, 4095, 6).astype(">u2").tobytes()
    save(bigendian, "native_big_endian_16bit.dcm")
    made.append("native_big_endian_16bit.dcm")

    # The whole data set deflated (DCMTK writes it); its pixels are the source's.
    run("dcmconv", "+td", source16, os.path.join(FIXTURES, "native_deflated_12bit.dcm"))
    made.append("native_deflated_12bit.dcm")

    # High bits above Bits Stored hold garbage that must be masked away, and a signed
    # 12-bit value must be sign-extended.
    garbage = base_image(16, 20, bits=16, stored=12, signed=True)
    signed12 = ramp(16, 20, 4095, 7).astype(np.int64) - 2048
    noise = np.random.default_rng(8).integers(0, 16, size=signed12.shape) << 12
    garbage.PixelData = ((signed12 & 0xFFF) | noise).astype("<u2").tobytes()
    save(garbage, "native_signed12_garbage_high_bits.dcm")
    made.append("native_signed12_garbage_high_bits.dcm")

    # High Bit below the top of the container: stored values sit higher up.
    shifted = base_image(16, 20, bits=16, stored=10)
    shifted.HighBit = 13
    tenbit = ramp(16, 20, 1023, 9)
    shifted.PixelData = (tenbit.astype(np.uint16) << 4).astype("<u2").tobytes()
    save(shifted, "native_high_bit_13_of_16.dcm")
    made.append("native_high_bit_13_of_16.dcm")

    # Odd-sized 1-bit frames: the second frame starts inside a byte.
    onebit = base_image(5, 7, bits=1)
    onebit.NumberOfFrames = 2
    bits = (ramp(10, 7, 1, 10) > 0).astype(np.uint8).reshape(-1)
    onebit.PixelData = np.packbits(bits, bitorder="little").tobytes()
    save(onebit, "native_1bit_two_odd_frames.dcm")
    made.append("native_1bit_two_odd_frames.dcm")

    ybr = base_image(8, 10, photometric="YBR_FULL_422", samples=3)
    ybr.PixelData = ramp(8, 20, 255, 11).astype(np.uint8).tobytes()
    save(ybr, "native_ybr_full_422.dcm")
    made.append("native_ybr_full_422.dcm")

    # Multi-frame JPEG without an offset table, frames split over several fragments:
    # found by scanning for frame starts.
    series = base_image(48, 64)
    series.NumberOfFrames = 3
    rng = np.random.default_rng(19)
    series.PixelData = np.stack([rng.integers(0, 256, size=(48, 64)) for f in range(3)]).astype(
        np.uint8).tobytes()
    source_series = save(series, "src_series.dcm")
    run("dcmcjpeg", "+un", "+el", "-ot", "+fs", "1", source_series,
        os.path.join(FIXTURES, "jpeg_lossless_no_offset_table_split_fragments.dcm"))
    made.append("jpeg_lossless_no_offset_table_split_fragments.dcm")
    run("dcmcrle", source_series, os.path.join(FIXTURES, "rle_three_frames.dcm"))
    made.append("rle_three_frames.dcm")

    # JPEG 2000 with the irreversible colour transform (YBR_ICT): OpenJPEG's encoder.
    ppm = os.path.join(work, "rgb.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n41 30\n255\n" + np.stack(channels, axis=-1).astype(np.uint8).tobytes())
    codestream = os.path.join(work, "rgb.j2k")
    run("opj_compress", "-i", ppm, "-o", codestream, "-I", "-mct", "1", "-r", "8", "-n", "3")
    ict = base_image(30, 41, photometric="YBR_ICT", samples=3,
                     syntax="1.2.840.10008.1.2.4.91")
    with open(codestream, "rb") as f:
        ict.PixelData = encapsulate([f.read()])
    ict["PixelData"].is_undefined_length = True
    save(ict, "j2k_ybr_ict.dcm")
    made.append("j2k_ybr_ict.dcm")

    # High-Throughput JPEG 2000 at 12 bits, reversible: OpenJPH's encoder (decoded for the
    # reference by OpenJPEG, not OpenJPH).
    pgm = os.path.join(work, "gray12.pgm")
    with open(pgm, "wb") as f:
        f.write(b"P5\n52 40\n4095\n" + ramp(40, 52, 4095, 1).astype(">u2").tobytes())
    htj2k = os.path.join(work, "gray12.j2c")
    run("ojph_compress", "-i", pgm, "-o", htj2k, "-reversible", "true", "-num_decomps", "3")
    ht = base_image(40, 52, bits=16, stored=12, syntax="1.2.840.10008.1.2.4.201")
    with open(htj2k, "rb") as f:
        ht.PixelData = encapsulate([f.read()])
    ht["PixelData"].is_undefined_length = True
    save(ht, "htj2k_lossless_12bit.dcm")
    made.append("htj2k_lossless_12bit.dcm")

    for name in ("src_gray12.dcm", "src_signed16.dcm", "src_rgb.dcm", "src_series.dcm"):
        made.append(name)
    return made


def make_extended_offset_table():
    """Three native frames, each split over two fragments, found only through the Extended
    Offset Table (scanning cannot tell where an uncompressed frame starts). Returns the
    file name and the frames put in, which are its expected stored values."""
    frames = [ramp(6, 10, 65535, 60 + n).astype("<u2") for n in range(3)]
    image = base_image(6, 10, bits=16, syntax="1.2.840.10008.1.2.1.98")
    image.NumberOfFrames = 3
    pieces = []
    for frame in frames:
        data = frame.tobytes()
        pieces += [data[:40], data[40:]]
    items = b""
    offsets = []
    position = 0
    for n, piece in enumerate(pieces):
        if n % 2 == 0:
            offsets.append(position)
        items += b"\xfe\xff\x00\xe0" + struct.pack("<I", len(piece)) + piece
        position += 8 + len(piece)
    image.PixelData = (b"\xfe\xff\x00\xe0\0\0\0\0" + items + b"\xfe\xff\xdd\xe0\0\0\0\0")
    image["PixelData"].VR = "OB"
    image["PixelData"].is_undefined_length = True
    image.add_new(0x7FE00001, "OV", struct.pack("<3Q", *offsets))
    image.add_new(0x7FE00002, "OV", struct.pack("<3Q", *[f.nbytes for f in frames]))
    name = "native_encapsulated_extended_offset_table.dcm"
    save(image, name)
    return name, [f.astype(np.int64) for f in frames]


def make_display_fixtures():
    """Images for the display steps the corpus lacks; their expected display comes from
    pydicom or from the values the fixture was made of."""
    made = []
    # Segmented palette: pydicom expands it with its own code.
    face = base_image(16, 24, photometric="PALETTE COLOR", bits=8)
    face.PixelData = ramp(16, 24, 255, 30).astype(np.uint8).tobytes()
    for tag_descriptor, tag_data, peak in ((0x00281101, 0x00281221, 65535),
                                           (0x00281102, 0x00281222, 30000),
                                           (0x00281103, 0x00281223, 1000)):
        face.add_new(tag_descriptor, "US", [256, 0, 16])
        words = [0, 3, 0, 100, 200,        # discrete: 0, 100, 200
                 1, 125, peak,              # linear from 200 up to peak in 125 steps
                 1, 64, 0,                  # linear back down to 0
                 2, 1, 0, 0,                # indirect: the first segment again
                 0, 61] + [peak // 2] * 61  # discrete fill up to 256
        face.add_new(tag_data, "OW", struct.pack("<%dH" % len(words), *words))
    save(face, "palette_segmented.dcm")
    made.append("palette_segmented.dcm")

    # The same pixels under each inversion rule: MONOCHROME1 alone, MONOCHROME1 with an
    # IDENTITY Presentation LUT Shape, MONOCHROME2 with INVERSE.
    pixels = ramp(12, 16, 4095, 50).astype("<u2").tobytes()
    for name, photometric, shape in (("display_mono2.dcm", "MONOCHROME2", None),
                                     ("display_mono1.dcm", "MONOCHROME1", None),
                                     ("display_mono1_identity.dcm", "MONOCHROME1", "IDENTITY"),
                                     ("display_mono2_inverse.dcm", "MONOCHROME2", "INVERSE")):
        image = base_image(12, 16, photometric=photometric, bits=16, stored=12)
        image.PixelData = pixels
        if shape is not None:
            image.PresentationLUTShape = shape
        save(image, name)

    # An enhanced multi-frame image: a rescale shared by all frames, a window per frame,
    # and a top-level window that the per-frame ones override.
    enhanced = base_image(8, 10, bits=16, stored=12)
    enhanced.NumberOfFrames = 2
    enhanced.PixelData = ramp(16, 10, 4095, 51).astype("<u2").tobytes()
    enhanced.WindowCenter = 5
    enhanced.WindowWidth = 5
    transform = Dataset()
    transform.RescaleSlope = 2
    transform.RescaleIntercept = -100
    transform.RescaleType = "US"
    shared = Dataset()
    shared.PixelValueTransformationSequence = [transform]
    enhanced.SharedFunctionalGroupsSequence = [shared]
    frames = []
    for center, width, function in ((1000, 400, "LINEAR"), (2000, 1000, "SIGMOID")):
        voi = Dataset()
        voi.WindowCenter = center
        voi.WindowWidth = width
        voi.VOILUTFunction = function
        item = Dataset()
        item.FrameVOILUTSequence = [voi]
        frames.append(item)
    enhanced.PerFrameFunctionalGroupsSequence = frames
    save(enhanced, "enhanced_per_frame_windows.dcm")
    return made


def write_modality(path, corpus, fixtures):
    """Modality values (pydicom's apply_modality_lut) of every grayscale image's first frame."""
    with open(path, "w") as out:
        out.write("# file\trows\tcolumns\ttolerance\tgrid %dx%d of apply_modality_lut\n"
                  % (STORED_GRID, STORED_GRID))
        for name, source in corpus + fixtures:
            ds = read(source)
            if str(ds.PhotometricInterpretation) not in ("MONOCHROME1", "MONOCHROME2"):
                continue
            work = tempfile.mkdtemp(prefix="tarvex-modality-")
            try:
                stored, tolerance, _ = expected_stored(source, work)
            finally:
                shutil.rmtree(work)
            values = apply_modality_lut(stored[0], ds)
            slope = float(getattr(ds, "RescaleSlope", 1) or 1)
            tolerance = tolerance * abs(slope) + 1e-3
            cells = grid(np.asarray(values, dtype=np.float64), STORED_GRID, as_float=True)
            out.write("%s\t%d\t%d\t%r\t%s\n" % (name, values.shape[0], values.shape[1],
                                                 tolerance, cells))


def make_bad_fixtures():
    """Broken images, each named after its fault; imaging_tests knows what each must do."""
    made = []
    rle = read(os.path.join(FIXTURES, "rle_16bit.dcm"))
    frame = next(generate_pixel_data_frame(rle.PixelData, 1))
    cut = frame[:len(frame) // 2]
    rle.PixelData = encapsulate([cut + (b"\0" if len(cut) % 2 else b"")])
    save(rle, "bad_rle_short_segment.dcm")
    made.append("bad_rle_short_segment.dcm")

    rle = read(os.path.join(FIXTURES, "rle_16bit.dcm"))
    wrong = struct.pack("<I", 3) + frame[4:]
    rle.PixelData = encapsulate([wrong])
    save(rle, "bad_rle_segment_count.dcm")
    made.append("bad_rle_segment_count.dcm")

    jpeg = read(os.path.join(FIXTURES, "jpeg_lossless_sv1_12bit.dcm"))
    frame = next(generate_pixel_data_frame(jpeg.PixelData, 1))
    jpeg.PixelData = encapsulate([frame[:len(frame) * 2 // 3]])
    save(jpeg, "bad_jpeg_lossless_truncated.dcm")
    made.append("bad_jpeg_lossless_truncated.dcm")

    jpeg = read(os.path.join(FIXTURES, "jpeg_baseline_ybr422.dcm"))
    frame = next(generate_pixel_data_frame(jpeg.PixelData, 1))
    jpeg.PixelData = encapsulate([frame[:len(frame) // 2]])
    save(jpeg, "bad_jpeg_baseline_truncated.dcm")
    made.append("bad_jpeg_baseline_truncated.dcm")

    # A three-frame series whose offset table points nowhere: the frames are found by
    # scanning the fragments instead.
    series = read(os.path.join(FIXTURES, "jpeg_lossless_no_offset_table_split_fragments.dcm"))
    frames = list(generate_pixel_data_frame(series.PixelData, 3))
    pieces = [f[i:i + 500] for f in frames for i in range(0, len(f), 500)]
    table = struct.pack("<3I", 0, 7, 99)
    items = b"".join(b"\xfe\xff\x00\xe0" + struct.pack("<I", len(p) + len(p) % 2) + p +
                     (b"\0" if len(p) % 2 else b"") for p in pieces)
    series.PixelData = (b"\xfe\xff\x00\xe0" + struct.pack("<I", len(table)) + table + items +
                        b"\xfe\xff\xdd\xe0\0\0\0\0")
    save(series, "bad_offset_table_frames_scanned.dcm")
    made.append("bad_offset_table_frames_scanned.dcm")

    palette = read(os.path.join(CORPUS_DIR, "pydicom-data__OT-PAL-8-face.dcm"))
    small = base_image(12, 16, photometric="PALETTE COLOR", bits=8)
    small.PixelData = ramp(12, 16, 255, 40).astype(np.uint8).tobytes()
    for channel in ("Red", "Green", "Blue"):
        setattr(small, channel + "PaletteColorLookupTableDescriptor",
                getattr(palette, channel + "PaletteColorLookupTableDescriptor"))
        data = getattr(palette, channel + "PaletteColorLookupTableData")
        setattr(small, channel + "PaletteColorLookupTableData", data[:len(data) // 2])
    save(small, "bad_palette_too_few_entries.dcm")
    made.append("bad_palette_too_few_entries.dcm")

    huge = base_image(65535, 65535, photometric="RGB", samples=3)
    huge.PixelData = b"\0" * 64
    save(huge, "bad_frame_over_memory_budget.dcm")
    made.append("bad_frame_over_memory_budget.dcm")

    short = base_image(10, 12, bits=16)
    short.NumberOfFrames = 3
    short.PixelData = ramp(20, 12, 65535, 41).astype("<u2").tobytes()
    save(short, "bad_native_last_frame_missing.dcm")
    made.append("bad_native_last_frame_missing.dcm")

    cut = base_image(10, 12, bits=16)
    cut.NumberOfFrames = 3
    cut.PixelData = ramp(25, 12, 65535, 42).astype("<u2").tobytes()
    save(cut, "bad_native_last_frame_short.dcm")
    made.append("bad_native_last_frame_short.dcm")

    many = base_image(10, 12)
    many.NumberOfFrames = 2147483647
    many.PixelData = ramp(10, 12, 255, 43).astype(np.uint8).tobytes()
    save(many, "bad_number_of_frames_past_the_data.dcm")
    made.append("bad_number_of_frames_past_the_data.dcm")

    frames = base_image(10, 12)
    frames.NumberOfFrames = "-4"
    frames.PixelData = b"\0" * 120
    save(frames, "bad_number_of_frames.dcm")
    made.append("bad_number_of_frames.dcm")

    text = base_image(4, 4)
    save(text, "bad_no_pixel_data.dcm")
    made.append("bad_no_pixel_data.dcm")
    return made


def write_windows(path):
    """Window cases for each function, outputs from pydicom's apply_windowing (8-bit)."""
    cases = [(40.0, 80.0), (0.0, 1.0), (1000.0, 400.0), (-600.5, 1500.0), (127.5, 2.0)]
    inputs = np.array([-2000, -700, -601, -600, -1, 0, 1, 20, 39, 40, 41, 79, 80, 127, 128,
                       500, 800, 1000, 1199, 1200, 2000], dtype=np.float64)
    with open(path, "w") as out:
        out.write("# function\tcenter\twidth\tinput\toutput (pydicom apply_windowing, 8-bit)\n")
        for function in ("LINEAR", "LINEAR_EXACT", "SIGMOID"):
            for center, width in cases:
                if function == "LINEAR" and width < 1:
                    continue
                ds = Dataset()
                ds.PhotometricInterpretation = "MONOCHROME2"
                ds.BitsStored = 8
                ds.PixelRepresentation = 0
                ds.WindowCenter = center
                ds.WindowWidth = width
                ds.VOILUTFunction = function
                shown = apply_windowing(inputs.copy(), ds)
                for value, result in zip(inputs, shown):
                    out.write("%s\t%r\t%r\t%r\t%r\n" % (function, center, width, float(value),
                                                        float(result)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--shared", default=os.path.join(HERE, "..", "..", "..", "shared"))
    args = parser.parse_args()
    corpus = os.path.join(args.shared, "corpus", "images")
    global CORPUS_DIR
    CORPUS_DIR = corpus
    for tool in ("dcmconv", "dcmdjpeg", "dcmdjpls", "dcmcjpeg", "dcmcjpls", "dcmcrle", "dcm2pnm",
                 "opj_decompress", "opj_compress", "ojph_compress", "gdcmconv"):
        if shutil.which(tool) is None:
            sys.exit("make_references.py: %s not found" % tool)
    gdcm_handler.is_available() or sys.exit("make_references.py: python3-gdcm not importable")

    os.makedirs(DATA, exist_ok=True)
    work = tempfile.mkdtemp(prefix="tarvex-refs-")
    try:
        fixtures = make_fixtures(work) + make_display_fixtures()
        make_bad_fixtures()
        header_stored = ("# file\tframe\trows\tcolumns\tsamples\ttolerance\tfnv1a64 of int32 LE"
                         "\toracle\tgrid %dx%d\n" % (STORED_GRID, STORED_GRID))
        header_display = ("# file\tframe\trows\tcolumns\tchannels\tgrid %dx%d of dcm2pnm's 8-bit"
                          " frame\n" % (DISPLAY_GRID, DISPLAY_GRID))
        with open(os.path.join(DATA, "stored.tsv"), "w") as stored_out, \
                open(os.path.join(DATA, "display.tsv"), "w") as display_out:
            stored_out.write(header_stored)
            display_out.write(header_display)
            for name in sorted(os.listdir(corpus)):
                if name.endswith(".dcm"):
                    frames = None
                    if name == "fo-dicom__multiframe.dcm":
                        # frames 14 and 140 are 55 pixels wide, 127..139 are 121 high
                        frames = [0, 1, 13, 126, 139]
                    write_rows(stored_out, display_out, name, os.path.join(corpus, name), work,
                               frames)
            for name in fixtures:
                if name.startswith("src_"):
                    continue
                write_rows(stored_out, display_out, "fixtures/" + name,
                           os.path.join(FIXTURES, name), work)
            name, frames = make_extended_offset_table()
            for n, frame in enumerate(frames):
                stored_out.write("\t".join([
                    "fixtures/" + name, str(n + 1), str(frame.shape[0]), str(frame.shape[1]), "1",
                    "0", fnv1a64(frame.astype("<i4").tobytes()), "the values written",
                    grid(frame, STORED_GRID)]) + "\n")
        write_windows(os.path.join(DATA, "windows.tsv"))
        corpus_files = [(name, os.path.join(corpus, name)) for name in sorted(os.listdir(corpus))
                        if name.endswith(".dcm")]
        fixture_files = [("fixtures/" + name, os.path.join(FIXTURES, name)) for name in fixtures
                         if not name.startswith("src_")]
        write_modality(os.path.join(DATA, "modality.tsv"), corpus_files, fixture_files)
        for name in os.listdir(FIXTURES):
            if name.startswith("src_"):
                os.remove(os.path.join(FIXTURES, name))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
