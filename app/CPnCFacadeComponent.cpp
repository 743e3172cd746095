/*
 * Supplies the base behaviour of components: Run and Stop only flip the running flag, and both
 * reference setters drop what they are handed unless overridden.
 */
#include "app/CPnCFacadeComponent.h"

namespace pnc {

void CPnCFacadeComponent::Run() { m_running = true; }

void CPnCFacadeComponent::Stop() { m_running = false; }

void CPnCFacadeComponent::SetElementRef(pnc_utilities::PNC_ELEMENT_TYPE& /*kind*/,
                                        std::shared_ptr<CPnCFacadeElement> /*element*/) {}

void CPnCFacadeComponent::SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& /*kind*/,
                                          std::shared_ptr<CPnCFacadeComponent> /*component*/) {}

}  // namespace pnc
