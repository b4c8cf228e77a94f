#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvane::Testing {

// Writes one protobuf message field by field; test fixtures only.
class ProtoWriter {
public:
    ProtoWriter& Tag(std::uint32_t field, std::uint32_t wireType);
    ProtoWriter& Varint(std::uint32_t field, std::uint64_t value);
    ProtoWriter& SInt64(std::uint32_t field, std::int64_t value);
    ProtoWriter& Bytes(std::uint32_t field, std::string_view bytes);
    ProtoWriter& Message(std::uint32_t field, const ProtoWriter& message) { return Bytes(field, message.Data()); }
    ProtoWriter& PackedVarints(std::uint32_t field, const std::vector<std::uint64_t>& values);
    ProtoWriter& PackedSInt64(std::uint32_t field, const std::vector<std::int64_t>& values);
    // Bytes appended as they are, for malformed input.
    ProtoWriter& Raw(std::string_view bytes);
    ProtoWriter& RawVarint(std::uint64_t value);

    const std::string& Data() const noexcept { return _data; }

    static std::uint64_t ZigZag(std::int64_t value)
    {
        return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    }

private:
    std::string _data;
};

} // namespace Kelvane::Testing
