#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace pnc::pnc_common::test {

// The message tree of a stream, decoded with a fresh message grammar.
boost::property_tree::ptree decode_message(const std::vector<std::uint8_t>& bytes);

// A whole message tree encoded with a fresh message grammar.
std::vector<std::uint8_t> encode_message(const boost::property_tree::ptree& message);

// `element` encoded alone under `key` with a fresh fragment grammar (the four
// signed body elements) or signature grammar (SignedInfo).
std::vector<std::uint8_t> encode_fragment(const std::string& key, const boost::property_tree::ptree& element);
std::vector<std::uint8_t> encode_signed_info(const boost::property_tree::ptree& signed_info);

extern const char* const kResponsePath;
extern const char* const kSignedInfoPath;

}  // namespace pnc::pnc_common::test
