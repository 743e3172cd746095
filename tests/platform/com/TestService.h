/*
 * Defines the service that the tests offer and call, from its data types up to both end points.
 * DT_record and DT_inner hand their members to a visitor together with a tag, while Counters hands
 * them over bare. TestService holds ids, types and error mappings, and the skeleton and proxy
 * classes pass its nested types as template arguments to their members. A Refused raised by the
 * service is written by its serialize and built again from the payload by RefusedErrors for the
 * caller.
 */
#pragma once

// A small service interface written the way a generated one is: data types
// with their TLV tags, the interface description, skeleton and proxy.

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/binding/Application_error_exception.h"
#include "platform/com/binding/Optional.h"
#include "platform/com/future/Future.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_event.h"
#include "platform/com/proxy/Proxy_field.h"
#include "platform/com/proxy/Proxy_method.h"
#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/serialization/Tlv_tag.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_event.h"
#include "platform/com/skeleton/Skeleton_field.h"
#include "platform/com/skeleton/Skeleton_method.h"

namespace pnc::test_service {

using rin::com::someip::serialization::Tlv_tag;
using Tag_range = std::pair<const Tlv_tag*, const Tlv_tag*>;

enum class Kind : std::uint32_t { plain = 0, special = 1 };

struct DT_inner {
    nuva::com::optional<std::uint8_t> a;
    nuva::com::optional<std::vector<std::uint8_t>> b;

    // The table index ties a tag to its member in visit. The array is static, so the returned
    // pointers stay valid after the call.
    static Tag_range get_tlv_tags() {
        // b carries a length field of one byte (wire type 5).
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x00, 0x00}, Tlv_tag{0x50, 0x01}};
        return {tags.data(), tags.data() + tags.size()};
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        const Tlv_tag* tags = get_tlv_tags().first;
        visitor(a, tags[0]);
        visitor(b, tags[1]);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        const Tlv_tag* tags = get_tlv_tags().first;
        visitor(a, tags[0]);
        visitor(b, tags[1]);
    }
    bool operator==(const DT_inner& other) const { return a == other.a && b == other.b; }
};

// All ten members are optional. A new one needs an entry in the tag table, in VisitAll and in
// operator==, or it would be missed by visitors or by comparisons.
struct DT_record {
    nuva::com::optional<bool> flag;
    nuva::com::optional<std::uint16_t> small;
    nuva::com::optional<std::uint32_t> count;
    nuva::com::optional<std::uint64_t> big;
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<std::uint8_t>> data;
    nuva::com::optional<std::string> name;
    nuva::com::optional<Kind> kind;
    nuva::com::optional<std::vector<std::uint32_t>> values;
    nuva::com::optional<DT_inner> inner;

    // The entries follow the order in which VisitAll passes the members on, and the second byte
    // counts along from 0 to 9. Reordering one without the other would give members the tags of
    // others.
    static Tag_range get_tlv_tags() {
        static const std::array<Tlv_tag, 10> tags{Tlv_tag{0x00, 0x00}, Tlv_tag{0x10, 0x01}, Tlv_tag{0x20, 0x02},
                                                  Tlv_tag{0x30, 0x03}, Tlv_tag{0x70, 0x04}, Tlv_tag{0x70, 0x05},
                                                  Tlv_tag{0x70, 0x06}, Tlv_tag{0x20, 0x07}, Tlv_tag{0x40, 0x08},
                                                  Tlv_tag{0x60, 0x09}};
        return {tags.data(), tags.data() + tags.size()};
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        VisitAll(*this, visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        VisitAll(*this, visitor);
    }
    bool operator==(const DT_record& other) const {
        return flag == other.flag && small == other.small && count == other.count && big == other.big &&
               id == other.id && data == other.data && name == other.name && kind == other.kind &&
               values == other.values && inner == other.inner;
    }

private:
    // Serves both visit overloads: Self is deduced as DT_record or const DT_record, so one visitor
    // may fill the members and another read them from a const object, with the order kept in one
    // place.
    template <typename Self, typename Visitor>
    static void VisitAll(Self& self, Visitor& visitor) {
        const Tlv_tag* tags = get_tlv_tags().first;
        visitor(self.flag, tags[0]);
        visitor(self.small, tags[1]);
        visitor(self.count, tags[2]);
        visitor(self.big, tags[3]);
        visitor(self.id, tags[4]);
        visitor(self.data, tags[5]);
        visitor(self.name, tags[6]);
        visitor(self.kind, tags[7]);
        visitor(self.values, tags[8]);
        visitor(self.inner, tags[9]);
    }
};

// A fixed-layout record: members one after the other, no tags, no length.
struct Counters {
    // The visitor gets no tags here, so the order in visit is all that tells the members apart.
    // Both overloads have to keep the same order, with 2, 2 and 1 bytes.
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint8_t third = 0;

    template <typename Visitor>
    void visit(Visitor&& visitor) {
        visitor(first);
        visitor(second);
        visitor(third);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        visitor(first);
        visitor(second);
        visitor(third);
    }
    bool operator==(const Counters& other) const {
        return first == other.first && second == other.second && third == other.third;
    }
};

// The application error of Compute and of the records setter: code 3, one byte of reason.
class Refused : public rin::com::cpp_binding::Application_error_exception {
public:
    explicit Refused(std::uint8_t reason) : m_reason(reason) {}
    // Rebuilds the error from the byte that serialize wrote, so the two have to be changed
    // together.
    explicit Refused(const std::vector<std::uint8_t>& payload) {
        rin::com::someip::serialization::Deserializer reader(payload);
        m_reason = reader.ReadUint8();
    }
    const char* what() const noexcept override { return "TestService::Refused::3"; }
    // Must equal the code that RefusedErrors compares with, or the caller's side would not
    // recognise the error.
    std::uint8_t error() const override { return 3; }
    void serialize(rin::com::someip::serialization::Serializer& serializer) const override {
        serializer.WriteUint8(m_reason);
    }
    std::uint8_t Reason() const { return m_reason; }

private:
    std::uint8_t m_reason = 0;
};

inline std::exception_ptr NoApplicationErrors(std::uint8_t, const std::vector<std::uint8_t>&) { return nullptr; }

// Code 3 with payload {7} gives a Refused with reason 7; another code, such as 4, gives null and
// leaves the payload unread.
inline std::exception_ptr RefusedErrors(std::uint8_t code, const std::vector<std::uint8_t>& payload) {
    return code == 3 ? std::make_exception_ptr(Refused(payload)) : nullptr;
}

// Skeleton and proxy are both built from these types, so the ids agree on the two sides. Methods
// and events are numbered apart, 0 to 4 and 0 to 2, so id 0 is the getter of records as well as
// its notifier.
struct TestService {
    static constexpr const char* service_name = "pnc::test_service::TestService";

    struct records {
        using FieldType = std::vector<DT_record>;
        struct Get {
            static constexpr std::uint16_t method_id = 0;
            static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                      const std::vector<std::uint8_t>& payload) {
                return NoApplicationErrors(code, payload);
            }
        };
        // Unlike the getter, the setter can be refused by the application, so its error code is
        // mapped to Refused.
        struct Set {
            static constexpr std::uint16_t method_id = 1;
            static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                      const std::vector<std::uint8_t>& payload) {
                return RefusedErrors(code, payload);
            }
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 0;
        };
    };

    // Has no Set, so this field is read and notified but offers no setter to clients.
    struct status {
        using FieldType = std::vector<std::uint32_t>;
        struct Get {
            static constexpr std::uint16_t method_id = 2;
            static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                      const std::vector<std::uint8_t>& payload) {
                return NoApplicationErrors(code, payload);
            }
        };
        struct Notify {
            static constexpr std::uint16_t event_id = 1;
        };
    };

    // Arguments lists the same types in the same order as the parameters of Compute in the
    // skeleton.
    struct Compute {
        static constexpr std::uint16_t method_id = 3;
        using Arguments = std::tuple<std::uint32_t, std::map<std::string, std::string>>;
        using Output = Counters;
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                  const std::vector<std::uint8_t>& payload) {
            return RefusedErrors(code, payload);
        }
    };

    struct Reset {
        static constexpr std::uint16_t method_id = 4;
        using Arguments = std::tuple<>;
        using Output = void;
        static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                                  const std::vector<std::uint8_t>& payload) {
            return NoApplicationErrors(code, payload);
        }
    };

    struct Ticks {
        static constexpr std::uint16_t event_id = 2;
        using SampleType = std::uint32_t;
    };
};

namespace skeleton {

// Base for the service side. An implementation derives from it and supplies Compute and Reset; the
// private method objects lead incoming calls there, while fields and the event are used directly
// through the public members.
class TestServiceSkeleton : public ara::com::internal::skeleton::Skeleton<TestService> {
public:
    TestServiceSkeleton(nuva::com::runtime::Instance_id instance,
                        rin::com::cpp_binding::Method_call_processing_mode mode)
        : Skeleton(std::move(instance), mode),
          records(Provider()),
          status(Provider()),
          Ticks(Provider()),
          m_compute(Provider(), [this](std::uint32_t value, const std::map<std::string, std::string>& options) {
              // Calls the virtual function when a request is handled, not during construction, so
              // the override of the derived class runs. The captured this ties the handler to the
              // address of this object.
              return Compute(value, options);
          }),
          m_reset(Provider(), [this] { return Reset(); }) {}

    virtual nuva::com::Future<Counters> Compute(std::uint32_t value,
                                                const std::map<std::string, std::string>& options) = 0;
    virtual nuva::com::Future<void> Reset() = 0;

    ara::com::internal::skeleton::Skeleton_field<TestService::records> records;
    ara::com::internal::skeleton::Skeleton_field<TestService::status> status;
    ara::com::internal::skeleton::Skeleton_event<TestService::Ticks> Ticks;

private:
    ara::com::internal::skeleton::Skeleton_method<TestService::Compute> m_compute;
    ara::com::internal::skeleton::Skeleton_method<TestService::Reset> m_reset;
};

}  // namespace skeleton

namespace proxy {

class TestServiceProxy : public ara::com::internal::proxy::Proxy<TestService> {
public:
    // Consumer() comes from the base, which is constructed before the members, so it can be handed
    // to them here.
    explicit TestServiceProxy(const Handle_type& handle)
        : Proxy(handle), records(Consumer()), status(Consumer()), Ticks(Consumer()), Compute(Consumer()),
          Reset(Consumer()) {}

    ara::com::internal::proxy::Proxy_field<TestService::records> records;
    ara::com::internal::proxy::Proxy_field<TestService::status> status;
    ara::com::internal::proxy::Proxy_event<TestService::Ticks> Ticks;
    // A callable object named after the method, so proxy.Compute(value, options) reads like a
    // plain call and yields a future.
    ara::com::internal::proxy::Proxy_method<TestService::Compute> Compute;
    ara::com::internal::proxy::Proxy_method<TestService::Reset> Reset;
};

}  // namespace proxy

}  // namespace pnc::test_service
