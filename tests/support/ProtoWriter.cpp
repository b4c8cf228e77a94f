#include "support/ProtoWriter.h"

namespace Kelvane::Testing {

ProtoWriter& ProtoWriter::RawVarint(std::uint64_t value)
{
    while (value >= 0x80) {
        _data.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    _data.push_back(static_cast<char>(value));
    return *this;
}

ProtoWriter& ProtoWriter::Tag(std::uint32_t field, std::uint32_t wireType)
{
    return RawVarint((static_cast<std::uint64_t>(field) << 3) | wireType);
}

ProtoWriter& ProtoWriter::Varint(std::uint32_t field, std::uint64_t value)
{
    return Tag(field, 0).RawVarint(value);
}

ProtoWriter& ProtoWriter::SInt64(std::uint32_t field, std::int64_t value)
{
    return Varint(field, ZigZag(value));
}

ProtoWriter& ProtoWriter::Bytes(std::uint32_t field, std::string_view bytes)
{
    Tag(field, 2).RawVarint(bytes.size());
    _data.append(bytes);
    return *this;
}

ProtoWriter& ProtoWriter::PackedVarints(std::uint32_t field, const std::vector<std::uint64_t>& values)
{
    ProtoWriter packed;
    for (std::uint64_t v : values) packed.RawVarint(v);
    return Bytes(field, packed.Data());
}

ProtoWriter& ProtoWriter::PackedSInt64(std::uint32_t field, const std::vector<std::int64_t>& values)
{
    ProtoWriter packed;
    for (std::int64_t v : values) packed.RawVarint(ZigZag(v));
    return Bytes(field, packed.Data());
}

ProtoWriter& ProtoWriter::Raw(std::string_view bytes)
{
    _data.append(bytes);
    return *this;
}

} // namespace Kelvane::Testing
