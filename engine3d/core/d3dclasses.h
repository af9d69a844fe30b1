// Names and reference counts for the engine's shared resources (materials,
// textures, cube maps, model files). The count records how many users share
// one instance; the owner frees the object when a release leaves it at 0 or
// below. The count itself frees nothing.
#pragma once

#include <cstdint>
#include <string>

class TSingleObject {
public:
    // Names longer than 100 characters are cut to their first 100.
    explicit TSingleObject(const std::string& name);
    virtual ~TSingleObject() = default;

    std::string GetName() const { return Name; }
    // Renaming keeps the same cut.
    void SetName(const std::string& name);

    static constexpr std::size_t MaxNameLength = 100;

protected:
    std::string Name;
};

class TRefObject : public TSingleObject {
public:
    explicit TRefObject(const std::string& name) : TSingleObject(name) {}

    // RangeError when the count would leave the 32-bit signed range.
    void AddRef();
    void Release();
    std::int32_t RefCount() const { return refCount_; }

private:
    std::int32_t refCount_ = 0;
};
