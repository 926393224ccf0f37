// Making the ANSI images of strings and records, and writing them back.
#include "engine/core/values/ansi_value.h"

#include "engine/core/values/value.h"
#include "engine/core/variant/strings.h"

namespace kvb {

namespace {

class KV_StrAnsivalue final : public KV_Ansivalue {
public:
    KV_StrAnsivalue(KV_Value& owner, bool keep)
        : owner_(owner), bytes_(owner.ToAnsiBstr()), writesBack_(!owner.IsConstantValue() && !(keep && owner.IsRef()))
    {
    }
    ~KV_StrAnsivalue() override
    {
        if (writesBack_) owner_.SetBSTRMove(BstrFromAnsiBstr(bytes_.Get()));
    }

    void* GetAnsiPtr() override { return bytes_.Address(); }

private:
    KV_Value& owner_;
    Bstr bytes_;
    bool writesBack_;
};

class KV_TypeAnsivalue final : public KV_Ansivalue {
public:
    explicit KV_TypeAnsivalue(KV_Value& owner)
        : type_(owner.GetTypeMask()), record_(owner.GetDataPtr()),
          image_(std::make_unique<std::byte[]>(type_.GetAnsiSize()))
    {
        type_.CopyToAnsi(image_.get(), record_);
    }
    ~KV_TypeAnsivalue() override { type_.CopyFromAnsi(image_.get(), record_); }

    void* GetAnsiPtr() override { return image_.get(); }

private:
    TypeMask type_;
    void* record_;
    std::unique_ptr<std::byte[]> image_;
};

} // namespace

std::unique_ptr<KV_Ansivalue> MakeAnsiString(KV_Value& owner, bool keep)
{
    return std::make_unique<KV_StrAnsivalue>(owner, keep);
}

std::unique_ptr<KV_Ansivalue> MakeAnsiRecord(KV_Value& owner) { return std::make_unique<KV_TypeAnsivalue>(owner); }

} // namespace kvb
