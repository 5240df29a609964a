/*
 * Looks up notice codes by name, each accessor handing the notice manager its own variable for the
 * code.
 */
#include "contact/contactnotices.h"

#include "core/noticemanager.h"

namespace kavoro3d::contactnotices {

namespace {
// Constant initialisation sets these before any constructor of a static object runs, so an
// accessor may be called that early.
quint32 geometryCode = 0;
quint32 extraCode = 0;
quint32 groupCode = 0;
quint32 fidCode = 0;
quint32 propertyCode = 0;
} // namespace

quint32 geometry() { return didodave::NoticeManager::get("geometrycontact", &geometryCode); }
quint32 extra() { return didodave::NoticeManager::get("extracontact", &extraCode); }
quint32 group() { return didodave::NoticeManager::get("groupcontact", &groupCode); }
quint32 fid() { return didodave::NoticeManager::get("fidcontact", &fidCode); }
quint32 property() { return didodave::NoticeManager::get("propertycontact", &propertyCode); }

} // namespace kavoro3d::contactnotices
