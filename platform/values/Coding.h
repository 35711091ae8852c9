#pragma once

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// What a data record implements to live in keyed archives. The record's class derives from
// `platform::Object` (its `PLATFORM_OBJECT` name is what the archive records) and from `Coding`:
//
//   class NRVPlace : public platform::Object, public platform::Coding {
//       PLATFORM_OBJECT(NRVPlace, platform::Object)
//   public:
//       void encodeWithCoder(platform::KeyedArchiver& coder) const override
//       {
//           coder.encodeStringForKey(m_key, "key");
//           coder.encodeInt32ForKey(m_type, "type");
//       }
//       void initWithCoder(platform::KeyedUnarchiver& coder) override
//       {
//           m_key = coder.decodeStringForKey("key").value_or("");
//           m_type = coder.decodeInt32ForKey("type");
//       }
//   };
//
// Decoding makes the recorded class through the class registry (default constructor or static
// `create()`), then calls `initWithCoder` on it. A missing key reads as the field's zero value or
// nothing. A record that cannot accept what it finds throws; the archive's object then decodes to
// nothing, and no exception reaches the caller of the unarchiver.
class Coding {
public:
    virtual ~Coding() = default;
    virtual void encodeWithCoder(KeyedArchiver&) const = 0;
    virtual void initWithCoder(KeyedUnarchiver&) = 0;
};

} // namespace platform
