// Process-wide state of the acquisition library and its shared helpers.
#pragma once
#include <atomic>

#include "YAcquisition.h"

namespace opc {
extern OPCConfiguration* g_configuration;
// Clusters that hold a channel: the library does not close under them.
extern std::atomic<int> g_assignedClusters;
void Fail(Y_ERRORS code, const char* trace);
int Status(int status, const char* trace);
void CopyName(char* to, const char* from, std::size_t size);
inline int& ProcessorUsers(OPCProcessor* p) { return p->users_; }
}  // namespace opc
