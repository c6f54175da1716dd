/*
 * Reads one dataset or one attribute per call: the file is opened read-only, the object's type and
 * extent are checked, and its numbers are copied into a vector. Each identifier sits in a Handle,
 * so an exception at any step still closes what was opened before it. Nothing is kept between
 * calls, so reading several items from one file opens it again each time.
 */
#include "fullwave/hdf5_read.h"

#include <hdf5.h>

#include <stdexcept>
#include <utility>

namespace kvnec::hdf5 {

namespace {

// One HDF5 identifier, closed by its own function when it goes.
class Handle {
public:
    Handle(hid_t id, herr_t (*close)(hid_t))
        : id_(id),
          close_(close)
    { }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The source is left with -1, which its destructor skips; otherwise both objects would close
    // the same identifier.
    Handle(Handle&& o) noexcept
        : id_(std::exchange(o.id_, -1)),
          close_(o.close_)
    { }
    ~Handle()
    {
        if (id_ >= 0)
            close_(id_);
    }
    hid_t Get() const { return id_; }
    bool Valid() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// The library prints its own error stack to stderr by default; its errors
// reach the caller as exceptions instead.
void Quiet()
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

[[noreturn]] void Fail(const std::string& file, const std::string& what)
{
    throw std::runtime_error("cannot read " + what + " from " + file);
}

Handle OpenFile(const std::string& file)
{
    // Comes before the open, so that a missing file is already reported by the exception alone.
    Quiet();
    Handle f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!f.Valid())
        throw std::runtime_error("cannot open the HDF5 file " + file);
    return f;
}

std::vector<std::size_t> Dims(hid_t space)
{
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0)
        return {};
    std::vector<hsize_t> d(static_cast<std::size_t>(rank));
    H5Sget_simple_extent_dims(space, d.data(), nullptr);
    return {d.begin(), d.end()};
}

// The product of the dimensions: {3, 4} gives 12. A scalar has no dimensions and gives 1, its
// single value; a dimension of 0 gives 0.
std::size_t Count(const std::vector<std::size_t>& dims)
{
    std::size_t n = 1;
    for (std::size_t d : dims)
        n *= d;
    return n;
}

bool IsNumber(hid_t type)
{
    const H5T_class_t c = H5Tget_class(type);
    return c == H5T_FLOAT || c == H5T_INTEGER;
}

}  // namespace

Array ReadDataset(const std::string& file, const std::string& path)
{
    // Declared first and so destroyed last: the file is closed after the dataset, type and space
    // taken from it.
    const Handle f = OpenFile(file);
    const Handle set(H5Dopen2(f.Get(), path.c_str(), H5P_DEFAULT), H5Dclose);
    if (!set.Valid())
        Fail(file, "the dataset " + path);
    const Handle type(H5Dget_type(set.Get()), H5Tclose);
    const Handle space(H5Dget_space(set.Get()), H5Sclose);
    if (!type.Valid() || !space.Valid() || !IsNumber(type.Get()))
        Fail(file, "numbers in the dataset " + path);
    Array a;
    a.dims = Dims(space.Get());
    // H5Dread gets only a pointer and writes the whole extent, so the buffer must have its full
    // size beforehand.
    a.values.resize(Count(a.dims));
    if (H5Dread(set.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, a.values.data()) < 0)
        Fail(file, "the dataset " + path);
    return a;
}

std::vector<double> ReadAttribute(const std::string& file, const std::string& object, const std::string& name)
{
    const Handle f = OpenFile(file);
    const std::string what = "the attribute " + name + " of " + object;
    // Zero means the attribute is absent, a negative value that the lookup itself failed, for
    // instance because the object does not exist.
    if (H5Aexists_by_name(f.Get(), object.c_str(), name.c_str(), H5P_DEFAULT) <= 0)
        Fail(file, what);
    const Handle attr(H5Aopen_by_name(f.Get(), object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    if (!attr.Valid())
        Fail(file, what);
    const Handle type(H5Aget_type(attr.Get()), H5Tclose);
    const Handle space(H5Aget_space(attr.Get()), H5Sclose);
    if (!type.Valid() || !space.Valid() || !IsNumber(type.Get()))
        Fail(file, "numbers in " + what);
    std::vector<double> values(Count(Dims(space.Get())));
    if (H5Aread(attr.Get(), H5T_NATIVE_DOUBLE, values.data()) < 0)
        Fail(file, what);
    return values;
}

}  // namespace kvnec::hdf5
