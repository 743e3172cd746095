#pragma once

#include <ostream>
#include <string>

namespace pnc::provisioning {

// One pnc-provision run's hold on its folder: an exclusive flock on the
// folder itself, taken before the run writes anything there and kept until
// the object goes or the process ends, however it ends. A second run on the
// same folder waits for the first to end, then finds what the first made:
// two runs writing the same files at once would leave a PIN that opens no
// token. The running pnc-app takes no such hold; the token folder's own hold
// (SoftHsmTokenLock) keeps the two apart.
class ProvisioningFolderHold {
public:
    // Waits while another run holds `folder`, saying so in `report` first.
    // Throws std::runtime_error naming the folder when it cannot be opened or locked.
    ProvisioningFolderHold(const std::string& folder, std::ostream& report);
    ~ProvisioningFolderHold();
    ProvisioningFolderHold(const ProvisioningFolderHold&) = delete;
    ProvisioningFolderHold& operator=(const ProvisioningFolderHold&) = delete;
    ProvisioningFolderHold(ProvisioningFolderHold&& other) noexcept;
    ProvisioningFolderHold& operator=(ProvisioningFolderHold&&) = delete;

private:
    int m_fd = -1;
};

}  // namespace pnc::provisioning
