// The HDF5 reader against files written here with the library's own
// writing calls, laid out as nf2ff lays out its result.

#include <gtest/gtest.h>
#include <hdf5.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fullwave/hdf5_read.h"
#include "tests/test_support.h"

using namespace kvnec;

namespace {

// A file with a float dataset of 3 x 2 at /g/sub/d, a group /g with a
// double attribute of three values, and an integer dataset at /n.
std::string WriteSample(const std::string& path)
{
    const hid_t f = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t g = H5Gcreate2(f, "/g", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t sub = H5Gcreate2(f, "/g/sub", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hsize_t dims[2] = {3, 2};
    const float values[6] = {0.5f, 1, 2, 3, 4, 5.25f};
    // Stored row by row: {0.5, 1}, {2, 3}, {4, 5.25}. The fractions are exact in binary, so a
    // float widened to double still compares equal to the literals in the tests.
    hid_t space = H5Screate_simple(2, dims, nullptr);
    hid_t set = H5Dcreate2(f, "/g/sub/d", H5T_IEEE_F32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values);
    H5Dclose(set);
    H5Sclose(space);
    const hsize_t three = 3;
    const double attr[3] = {1e8, 2.5e8, 4e8};
    // This space of three values serves the attribute and then /n as well, so it is closed only
    // after both are made.
    space = H5Screate_simple(1, &three, nullptr);
    const hid_t a = H5Acreate2(g, "Frequency", H5T_IEEE_F64LE, space, H5P_DEFAULT, H5P_DEFAULT);
    H5Awrite(a, H5T_NATIVE_DOUBLE, attr);
    H5Aclose(a);
    const int numbers[3] = {7, -1, 3};
    set = H5Dcreate2(f, "/n", H5T_STD_I32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(set, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, numbers);
    H5Dclose(set);
    H5Sclose(space);
    // Identifiers still open would keep the file open past H5Fclose, and the tests open it again
    // by name as soon as this returns.
    H5Gclose(sub);
    H5Gclose(g);
    H5Fclose(f);
    return path;
}

// Turns the outcome of a read into text. Only std::runtime_error is caught, so another exception
// type escapes and fails the test. A read that succeeds gives "no error", which holds none of the
// expected phrases and so fails the check too.
std::string MessageOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Hdf5Read, ReadsDatasetsAndAttributesAsDoubles)
{
    const kvtest::TempDir dir;
    const std::string file = WriteSample(dir / "sample.h5");
    const hdf5::Array d = hdf5::ReadDataset(file, "/g/sub/d");
    EXPECT_EQ(d.dims, (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(d.values, (std::vector<double>{0.5, 1, 2, 3, 4, 5.25}));
    // The stored type here is a 32-bit integer; the -1 shows that the sign survives the conversion
    // to double.
    EXPECT_EQ(hdf5::ReadDataset(file, "/n").values, (std::vector<double>{7, -1, 3}));
    EXPECT_EQ(hdf5::ReadAttribute(file, "/g", "Frequency"), (std::vector<double>{1e8, 2.5e8, 4e8}));
}

TEST(Hdf5Read, WhatIsMissingIsNamedWithItsFile)
{
    const kvtest::TempDir dir;
    const std::string file = WriteSample(dir / "sample.h5");
    const std::string text = dir / "text.h5";
    kvtest::WriteBytes(text, "not HDF5\n");
    struct Case {
        std::function<void()> read;
        std::string says;
    };
    // /g exists but is a group, so the second case is about the wrong kind of object, not a
    // missing name. /h is missing itself, yet the message still names both attribute and object.
    const Case cases[] = {
        {[&] { hdf5::ReadDataset(file, "/g/sub/e"); }, "the dataset /g/sub/e from " + file},
        {[&] { hdf5::ReadDataset(file, "/g"); }, "the dataset /g from " + file},
        {[&] { hdf5::ReadAttribute(file, "/g", "Prad"); }, "the attribute Prad of /g from " + file},
        {[&] { hdf5::ReadAttribute(file, "/h", "Prad"); }, "the attribute Prad of /h from " + file},
        {[&] { hdf5::ReadDataset(text, "/g/sub/d"); }, "cannot open the HDF5 file " + text},
        {[&] { hdf5::ReadDataset(dir / "none.h5", "/d"); }, "cannot open the HDF5 file"},
    };
    // The phrase may stand anywhere in the message. The read is run a second time only when the
    // check fails, to print what it said.
    for (const Case& c : cases)
        EXPECT_NE(MessageOf(c.read).find(c.says), std::string::npos) << MessageOf(c.read);
}
