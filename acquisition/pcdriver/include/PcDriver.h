// The multi-board acquisition driver's C interface, as the acquisition
// library calls it. This library is a stand-in: boards of types 1 to 5, a
// parameter store per object, a frame thread per running channel that
// fills the channel's surfaces with a synthetic camera, failure injection
// by call name and a source chooser with a scripted answer. Any library
// with the same interface can take its place.
//
// Every call returns 0 on success or a negative status. Handles are 32-bit;
// instance values and call-back contexts are pointer-sized.
#pragma once
#include <cstdint>

extern "C" {

enum : std::int32_t {
  PC_OK = 0,
  PC_NO_DRIVER = -1,
  PC_UNKNOWN_PARAMETER = -2,
  PC_HARDWARE = -3,
  PC_INTERNAL = -4,
  PC_RESOURCES = -5,
  PC_IN_USE = -6,
  PC_NOT_SUPPORTED = -7,
  PC_DATABASE = -8,
  PC_OUT_OF_BOUNDS = -9,
  PC_NOT_FOUND = -10,
  PC_BAD_HANDLE = -11,
  PC_NOT_ALLOWED = -13,
  PC_OUT_OF_RANGE = -14,
  PC_FILE_NOT_FOUND = -20,
};

constexpr std::uint32_t PC_CONFIGURATION = 0x20000000u;
constexpr std::int32_t PC_MODEL_SURFACE = 0x4fffffff;
constexpr std::int32_t PC_MODEL_PROCESSOR = static_cast<std::int32_t>(0xcfffffffu);

typedef std::uintptr_t PcInstance;

struct PC_CALLBACK_INFO {
  void* context;
  std::uint32_t reserved;
  std::uint32_t signal;
  std::uint32_t surface;  // surface handle, for the surface signals
  std::uint32_t fifth;    // non-zero: the surface holds a complete frame
};
typedef void (*PcCallback)(PC_CALLBACK_INFO* info);

std::int32_t PcOpenDriver(std::int32_t flags);
std::int32_t PcCloseDriver();
std::int32_t PcStartAcq();
std::int32_t PcStopAcq();
std::int32_t PcCreate(std::int32_t model, std::uint32_t* handle);
std::int32_t PcCreateNm(const char* model, std::uint32_t* handle);
std::int32_t PcDelete(std::uint32_t handle);

std::int32_t PcSetParamInt(std::uint32_t handle, std::uint32_t id, std::int32_t value);
std::int32_t PcSetParamStr(std::uint32_t handle, std::uint32_t id, const char* value);
std::int32_t PcSetParamFloat(std::uint32_t handle, std::uint32_t id, double value);
std::int32_t PcSetParamInst(std::uint32_t handle, std::uint32_t id, PcInstance value);
std::int32_t PcSetParamNmInt(std::uint32_t handle, const char* name, std::int32_t value);
std::int32_t PcSetParamNmStr(std::uint32_t handle, const char* name, const char* value);
std::int32_t PcSetParamNmFloat(std::uint32_t handle, const char* name, double value);
std::int32_t PcSetParamNmInst(std::uint32_t handle, const char* name, PcInstance value);

std::int32_t PcGetParamInt(std::uint32_t handle, std::uint32_t id, std::int32_t* value);
// Writes a zero-terminated text of at most `size` bytes.
std::int32_t PcGetParamStr(std::uint32_t handle, std::uint32_t id, char* buffer, std::int32_t size);
std::int32_t PcGetParamFloat(std::uint32_t handle, std::uint32_t id, double* value);
std::int32_t PcGetParamInst(std::uint32_t handle, std::uint32_t id, PcInstance* value);
std::int32_t PcGetParamNmInt(std::uint32_t handle, const char* name, std::int32_t* value);
std::int32_t PcGetParamNmStr(std::uint32_t handle, const char* name, char* buffer, std::int32_t size);
std::int32_t PcGetParamNmFloat(std::uint32_t handle, const char* name, double* value);
std::int32_t PcGetParamNmInst(std::uint32_t handle, const char* name, PcInstance* value);

std::int32_t PcRegisterCallback(std::uint32_t handle, PcCallback callback, void* context);

// The source chooser, a class of the driver obtained through its factory.
struct IPcSourceChooser {
  virtual std::int32_t QueryInterface(const char* iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual std::int32_t Initialize(std::int32_t a, std::int32_t b) = 0;
  // Fills the board index (left at -1 without a choice), a second int, and
  // the two 260-byte texts: camera file and model.
  virtual std::int32_t ChooseSource(std::int32_t* board, std::int32_t* second, std::int32_t reserved, char* camFile,
                                    char* model) = 0;
};
struct IPcClassFactory {
  virtual std::int32_t QueryInterface(const char* iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual std::int32_t CreateInstance(void* outer, const char* iid, void** out) = 0;
  virtual std::int32_t LockServer(std::int32_t lock) = 0;
};
constexpr char PC_CLSID_SOURCE_CHOOSER[] = "{5C1E0C71-2F3B-4E0A-9B0D-6A1F4C3B2D10}";
constexpr char PC_IID_SOURCE_CHOOSER[] = "{5C1E0C72-2F3B-4E0A-9B0D-6A1F4C3B2D10}";
// The class factory of a registered class (context 5: in-process or local).
std::int32_t PcGetClassObject(const char* clsid, std::uint32_t context, const char* iid, void** out);

}  // extern "C"
