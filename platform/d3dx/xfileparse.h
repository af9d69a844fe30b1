// The X file format (text and binary, 32- or 64-bit floats) read into a
// tree of data objects. Members are kept as one flat list of numbers and
// strings in file order; the readers of the known templates (xfilemodel.h)
// consume them in the order the template lays them out, which is the same
// for both encodings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3dx::xfile {

struct XValue {
    enum class Kind : std::uint8_t { Integer, Float, String } kind = Kind::Integer;
    double number = 0;
    std::string text;
};

struct XObject {
    std::string templateName;  // "Mesh", "Frame", ...
    std::string name;          // may be empty
    bool isReference = false;  // "{ Name }": templateName empty, name the target
    std::vector<XValue> values;
    std::vector<std::unique_ptr<XObject>> children;  // nested objects and references, in order
};

struct XDocument {
    std::vector<std::unique_ptr<XObject>> objects;  // top-level data objects in file order
    bool binary = false;

    // The first top-level or nested object of that name (for references).
    const XObject* FindNamed(const std::string& name) const;
};

// Parses a whole file. Templates declared in the file are skipped; the
// compressed encodings are refused. False with a reason in *error.
bool ParseXFile(const void* data, std::size_t size, XDocument& doc, std::string* error);

// Sequential reader over an object's values, failing softly past the end.
class XValueReader {
public:
    explicit XValueReader(const XObject& o) : values_(o.values) {}
    bool ok() const { return ok_; }
    std::size_t remaining() const { return values_.size() - pos_; }
    double Number();
    std::uint32_t Count(std::uint32_t limit);  // a non-negative count below limit
    float Float() { return float(Number()); }
    std::string Text();

private:
    const std::vector<XValue>& values_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace d3dx::xfile
