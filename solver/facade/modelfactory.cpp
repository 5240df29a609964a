/*
 * Defines the hooks as null constants, set before any dynamic initialization, so a subsystem
 * registering during static start-up is not overwritten afterwards.
 */
#include "facade/modelfactory.h"

namespace voduzavavedur {

ModelFactory::CreateModel ModelFactory::createModel = nullptr;
ModelFactory::SetCurrentModel ModelFactory::setCurrentModel = nullptr;
ModelFactory::CreateZoneGrid ModelFactory::createZoneGrid = nullptr;
ModelFactory::CreateAutoDomain ModelFactory::createAutoDomain = nullptr;
ModelFactory::CreateDomain ModelFactory::createDomain = nullptr;
ModelFactory::CreateGhostCommunicator ModelFactory::createGhostCommunicator = nullptr;

} // namespace voduzavavedur
