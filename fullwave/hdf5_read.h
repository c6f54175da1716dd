// Reading numbers out of an HDF5 file, the format openEMS's field dumps and
// its far-field program nf2ff write, through the HDF5 library's C interface.
//
// Every dataset and attribute is read as double whatever its stored type
// (nf2ff writes its angles and fields as float or double, depending on
// the field); the values come in row-major order, the last dimension
// fastest, as HDF5 keeps them.
//
// Example: nf2ff's result for one frequency is the dataset
// "/nf2ff/P_rad/FD/f0" with dims {phi count, theta count}; its value at
// (phi i, theta j) is values[i * dims[1] + j].
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kvnec::hdf5 {

struct Array {
    std::vector<std::size_t> dims;
    std::vector<double> values;
};

// A dataset by its path in the file. Throws std::runtime_error naming the
// file and the path when the file cannot be opened, the dataset is missing
// or its values are not numbers.
Array ReadDataset(const std::string& file, const std::string& path);

// An attribute of the group or dataset at `object` ("/nf2ff"), flattened.
// Throws as ReadDataset.
std::vector<double> ReadAttribute(const std::string& file, const std::string& object, const std::string& name);

}  // namespace kvnec::hdf5
