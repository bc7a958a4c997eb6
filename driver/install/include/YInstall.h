// The driver's installation helper, called by the setup program: installs
// the acquisition driver on the boards present, makes device enumeration
// run again, and closes the found-new-hardware prompt.
//
// The boards are those of the PCI device list (the directory named by
// LUMARIX_PCI_DEVICES, else /sys/bus/pci/devices: one entry per device
// with "vendor", "device" and optional "subsystem_vendor",
// "subsystem_device" and "revision" files). Installing writes the service
// and device entries into the settings store; an INF kept for later goes
// into the INF store (LUMARIX_INF_STORE, else the user's data directory).
#pragma once
#include <cstdint>

extern "C" {

// 0 installed on every matching board; 1 no board installed now, the INF
// was copied for later; -1 the class could not be installed from the INF;
// -2 the board list could not be read from the INF; -3 the INF could not
// be copied. The window and instance are not used.
std::int32_t InstallDevice(void* window, void* instance, const char* infPath);
// 0 the device list was enumerated again; -1 failure.
std::int32_t ForcePnPEnumeration(void* window, void* instance, const char* unused);
// 1 no matching board; 0 a board is present and a prompt was closed; 2 a
// board is present but no prompt was found; -1 the board list could not be
// read; -2 the prompt search failed.
std::int32_t DetectHardwareAndCloseWizard(void* window, void* instance, const char* infPath);

}  // extern "C"
