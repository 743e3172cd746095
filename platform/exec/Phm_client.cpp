/*
 * Takes over the given name, which Name() returns by reference.
 */
#include "platform/exec/Phm_client.h"

#include <utility>

namespace ara::phm {

Phm_client::Phm_client(std::string name) : m_name(std::move(name)) {}

}  // namespace ara::phm
