/*
 * Defines the memory pool that cell spaces share and forwards their notice calls to the manager,
 * skipping each call while no manager exists.
 */
#include "geometry/cellspace.h"

#include "core/noticemanager.h"

namespace kavoro3d {

kavoro::BlockMemory cellBlockMemory(102400, "cellBlockMemory");

namespace cellspacedetail {

quint32 claimNotice() { return NoticeManager::exists() ? NoticeManager::instance().claim() : 0; }

void unclaimNotice(quint32 id) {
    if (id != 0 && NoticeManager::exists()) NoticeManager::instance().unclaim(id);
}

void tagNotice(quint32 id) {
    if (NoticeManager::exists()) NoticeManager::instance().tag(id);
}

} // namespace cellspacedetail

} // namespace kavoro3d
