#include "zorn_manager/PersistencyCertificate.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <cstring>
#include <sstream>

#include "platform/per/KeyValueStorage.h"

namespace pnc::pnc_service::ucr {
namespace {

// A record is one value of the key-value store, so none of its texts is
// longer than a stored value can be.
constexpr std::size_t kMaxText = ara::per::KeyValueStorage::kMaxValueBytes;

// How Boost begins an archive: its signature as a text. Boost reads that
// text whatever length it claims before it compares it.
const std::string& Signature() {
    static const std::string signature = [] {
        const char* text = boost::archive::BOOST_ARCHIVE_SIGNATURE();
        const std::size_t length = std::strlen(text);
        return std::string(reinterpret_cast<const char*>(&length), sizeof length) + text;
    }();
    return signature;
}

// A text as Boost writes it: its length as std::size_t, then its bytes. Boost
// itself would make room for whatever length the bytes claim before it finds
// that they are missing.
std::string LoadText(boost::archive::binary_iarchive& archive) {
    std::size_t length = 0;
    archive.load_binary(&length, sizeof length);
    if (length > kMaxText) {
        throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    }
    std::string text(length, '\0');
    archive.load_binary(text.data(), length);
    return text;
}

}  // namespace

template <class Archive>
void serialize(Archive& archive, PersistencyCertificate& record, const unsigned int version) {
    boost::serialization::split_free(archive, record, version);
}

void save(boost::archive::binary_oarchive& archive, const PersistencyCertificate& record, const unsigned int) {
    archive << record.evseId << record.rootCaTypeInformation << record.timestamp << record.certificate;
}

void load(boost::archive::binary_iarchive& archive, PersistencyCertificate& record, const unsigned int) {
    record.evseId = LoadText(archive);
    record.rootCaTypeInformation = LoadText(archive);
    archive >> record.timestamp;
    record.certificate = LoadText(archive);
}

std::string PersistencyCertificate::ToArchive() const {
    std::ostringstream stream;
    {
        boost::archive::binary_oarchive archive(stream, 0);
        archive << *this;
    }
    return stream.str();
}

PersistencyCertificate PersistencyCertificate::FromArchive(const std::string& bytes) {
    if (bytes.compare(0, Signature().size(), Signature()) != 0) {
        throw boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature);
    }
    std::istringstream stream(bytes);
    boost::archive::binary_iarchive archive(stream, 0);
    PersistencyCertificate record;
    archive >> record;
    return record;
}

}  // namespace pnc::pnc_service::ucr
