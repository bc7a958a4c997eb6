// The acquisition library: base-library images filled by frame-grabber
// boards through the multi-board acquisition driver.
//
// OPCOpen() opens the driver and lists its boards; an acquisition image
// (OPCImageBW8 ... OPCImageC24A) is assigned a source (board, channel and
// an optional on-board processor), then grabs or runs live. The image
// always shows the surface the driver reported last; an application that
// derives from an image receives the acquisition hooks on a driver thread.
// Destroy acquisition images before OPCClose().
#pragma once
#include <atomic>
#include <cstdint>

#include "YBaseImage.h"
#include "YError.h"

// Declares C++ objects around the driver's 32-bit handles and joins them to typed images.
// OPCCluster brings together surface memory (OPCSurfaceMgr), driver notifications (OPCSignal) and
// parameter access (OPCBase), and points at the board, channel and processor it was assigned.
// OPCImage supplies the parts that depend on the pixel type: it reads the frame size from the
// channel, allocates the buffers with an image over each, and moves its own data pointer when a
// filled surface is reported. The driver thread writes that pointer while the application reads
// it, so both sides go through atomic_ref.
struct PC_CALLBACK_INFO;

// ---- internal pointer list ----

class YPtrList {
 public:
  // The list stores bare void pointers and knows nothing of their type, so whoever takes an
  // element out has to cast it back to exactly the type that was put in.
  struct Node {
    Node* next;
    Node* prev;
    void* element;
  };
  using Position = Node*;
  YPtrList() = default;
  ~YPtrList();
  // A member-wise copy would leave two lists pointing at the same nodes. Deleting it also makes
  // the classes that hold a list, such as OPCBoard and OPCChannel, non-copyable.
  YPtrList(const YPtrList&) = delete;
  YPtrList& operator=(const YPtrList&) = delete;

  void AddHead(void* element);
  void AddTail(void* element);
  void* RemoveHead();
  void* RemoveTail();
  // Removes the node at `pos` (cleared) and returns its element.
  void* RemoveAt(Position& pos);
  void* GetHead(Position& pos) const;
  void* GetTail(Position& pos) const;
  void* GetNext(Position& pos) const;
  void* GetPrev(Position& pos) const;
  int GetCount() const { return count_; }
  // Answers from the counter and not from first_, so count_ has to change together with the links.
  bool IsEmpty() const { return count_ <= 0; }
  // Frees each element's memory without running any destructor.
  void RemoveAll();
  // Removes the nodes only.
  void Clear();

 private:
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  int count_ = 0;
};

// ---- driver objects ----

class OPCBase {
 public:
  // Wraps an existing handle without asking the driver for anything. The defaulted destructor does
  // not delete the driver object, which lets OnPCSurface() put a temporary OPCBase around a
  // surface handle.
  explicit OPCBase(unsigned int handle = 0) : handle_(handle) {}
  virtual ~OPCBase() = default;
  // The argument types select the overload. Parameter 0 has to be written 0u, since a plain 0
  // converts equally well to an id and to a null name.
  virtual int SetParam(unsigned int id, int value);
  virtual int SetParam(unsigned int id, const char* value);
  virtual int SetParam(unsigned int id, double value);
  virtual int SetParam(unsigned int id, std::uintptr_t instance);
  virtual int SetParam(const char* name, int value);
  virtual int SetParam(const char* name, const char* value);
  virtual int SetParam(const char* name, double value);
  virtual int SetParam(const char* name, std::uintptr_t instance);
  virtual int GetParam(unsigned int id, int* value);
  virtual int GetParam(unsigned int id, char* buffer, int size);
  virtual int GetParam(unsigned int id, double* value);
  // Pointer-sized, for values such as a surface's pixel address, which the int overload could not
  // hold on a 64-bit platform.
  virtual int GetParam(unsigned int id, std::uintptr_t* instance);
  virtual int GetParam(const char* name, int* value);
  virtual int GetParam(const char* name, char* buffer, int size);
  virtual int GetParam(const char* name, double* value);
  virtual int GetParam(const char* name, std::uintptr_t* instance);

  int Create(const char* model);
  int Create(int model);
  unsigned int GetHdl() const { return handle_; }
  // Lets the object be passed where a driver handle is expected. It also means that testing the
  // object itself in a condition tests its handle for non-zero.
  operator unsigned int() const { return handle_; }

 protected:
  unsigned int handle_;
};

class OPCBoard;
class OPCChannel;
class OPCProcessor;
class OPCCluster;
namespace opc {
// A friend of OPCProcessor, so it can reach the private users_ counter, for which the class has no
// accessor; the int& result lets the caller change what it refers to.
int& ProcessorUsers(OPCProcessor* p);
}

class OPCConfiguration : public OPCBase {
 public:
  OPCConfiguration();
  ~OPCConfiguration() override;
  // False when the driver did not open (error 14016; no board is listed).
  bool IsOpen() const { return open_; }
  int OpenDriver();
  int CloseDriver();
  void LoadPolycapBoardsInfo();
  void DeletePolycapBoardList();
  void GetOPCBoardByIndex(int index, OPCBoard*& board);
  void GetOPCBoardByPciPosition(int position, OPCBoard*& board);
  void GetOPCBoardByBoardName(const char* name, OPCBoard*& board);
  void GetOPCBoardByBoardIdentifier(const char* identifier, OPCBoard*& board);
  void SetErrorHandling(int mode);
  // Reads the separate count_ field and not the counter inside boards_, so the two have to be kept
  // in step when the list changes.
  int GetBoardCount() const { return count_; }

 private:
  YPtrList boards_;
  int count_ = 0;
  bool open_ = false;
};

class OPCBoard : public OPCBase {
 public:
  explicit OPCBoard(int driverIndex);
  ~OPCBoard() override;
  int IsIdle();
  int LoadParameters();
  OPCChannel* GetOPCChannel(const char* model, const char* camFile);
  OPCProcessor* GetOPCProcessor(OPCChannel* channel, int processType);
  void AddOPCCluster(OPCCluster* cluster);
  void RemoveOPCCluster(OPCCluster* cluster);
  void RemoveChannel(OPCCluster* cluster);
  void RemoveProcessor(OPCCluster* cluster);
  int GetDriverIndex() const { return driverIndex_; }
  int GetPciPosition() const { return pciPosition_; }
  int GetBoardType() const { return boardType_; }
  int GetBoardTopology() const { return topology_; }
  int GetSerialNumber() const { return serial_; }
  const char* GetBoardName() const { return boardName_; }
  const char* GetBoardIdentifier() const { return boardIdentifier_; }
  const char* GetNameBoard() const { return nameBoard_; }
  const char* GetModuleType() const { return moduleType_; }
  int GetChannelCount() const { return channels_.GetCount(); }
  int GetProcessorCount() const { return processors_.GetCount(); }

 private:
  YPtrList channels_;
  YPtrList processors_;
  // The text fields start zeroed, so their getters return an empty text, never an unterminated
  // one, before anything is stored.
  char boardName_[64] = {};
  char boardIdentifier_[64] = {};
  char nameBoard_[64] = {};
  char moduleType_[64] = {};
  // Has no default value, unlike the fields after it; the constructor receives the index and has
  // to set it.
  int driverIndex_;
  int pciPosition_ = 0;
  int boardType_ = 0;
  int topology_ = 0;
  int serial_ = 0;
};

class OPCChannel : public OPCBase {
 public:
  OPCChannel();
  explicit OPCChannel(OPCBoard* board);
  ~OPCChannel() override;
  // The private using-declaration below hides the base class's one-argument Create(), so outside
  // callers have to give a camera file together with the model.
  int Create(const char* model, const char* camFile);
  int LoadCamFile(const char* camFile);
  void AddOPCCluster(OPCCluster* cluster);
  int RemoveOPCCluster(OPCCluster* cluster);
  void ActivateOPCCluster(OPCCluster* cluster);
  int Grab();
  int Live(int count);
  int Stop();
  OPCProcessor* GetProcessor(const char*) { return nullptr; }
  OPCProcessor* GetProcessor() { return processor_; }
  OPCBoard* GetBoard() { return board_; }
  const char* GetModel() const { return model_; }
  const char* GetCamFile() const { return camFile_; }
  int GetOperation() const { return operation_; }
  int GetRefCount() const { return refCount_; }
  int GetChannelState();
  int GetSurfaceIndex();
  int GetNumImages() const { return numImages_; }
  void SetNumImages(int n) { numImages_ = n; }

 private:
  using OPCBase::Create;
  char model_[260] = {};
  char camFile_[260] = {};
  OPCBoard* board_ = nullptr;
  OPCProcessor* processor_ = nullptr;
  OPCCluster* activeCluster_ = nullptr;
  YPtrList clusters_;
  int numImages_ = 0;
  int refCount_ = 0;
  int operation_ = 0;
};

class OPCProcessor : public OPCBase {
 public:
  explicit OPCProcessor(OPCBoard* board);
  ~OPCProcessor() override;
  // As in OPCChannel, the base Create() is private here: a processor is made from a process type
  // and a slot, not from a bare model.
  int Create(int processType, int slot);
  int AssociateOPCChannel(OPCChannel* channel);
  static int GetProcessIDByProcessStr(const char* name);
  int GetProcessType() const { return processType_; }
  int GetSlot() const { return slot_; }
  OPCChannel* GetChannel() const { return channel_; }
  OPCBoard* GetBoard() const { return board_; }

 private:
  using OPCBase::Create;
  friend int& opc::ProcessorUsers(OPCProcessor*);
  int processType_ = 0;
  // -1 marks a processor without a slot, because 0 could be taken for a valid one.
  int slot_ = -1;
  int users_ = 0;  // clusters using this processor
  OPCBoard* board_;
  OPCChannel* channel_ = nullptr;
};

class OPCSurface : public OPCBase {
 public:
  OPCSurface();
  ~OPCSurface() override;
  // A constructor cannot return a status, so the outcome is kept in created_ and has to be asked
  // for before the surface is used.
  bool IsCreated() const { return created_; }

 private:
  bool created_ = false;
};

void OPCOpen();
void OPCClose();
void GetOPCConfiguration(OPCConfiguration*& out);
void SetOPCConfiguration(OPCConfiguration* configuration);
void GetOPCBoardByIndex(int index, OPCBoard*& out);
void GetOPCBoardByPciPosition(int position, OPCBoard*& out);
void GetOPCBoardByBoardName(const char* name, OPCBoard*& out);
void GetOPCBoardByBoardIdentifier(const char* identifier, OPCBoard*& out);
int GetAcquisitionPixelSize(const char* model, const char* camFile);

// ---- clusters, surfaces, signals ----

enum OPC_SURFACE_PROTECTION { OPC_SURFACE_UNPROTECTED = 0, OPC_SURFACE_PROTECTED = 1 };

// Inherited virtually by OPCSurfaceMgr and OPCSignal, so an OPCCluster contains one YCluster. With
// plain inheritance it would hold two protection settings, and the surface and signal sides could
// disagree.
class YCluster {
 public:
  virtual OPCBase* GetSignalingObject() = 0;
  virtual ~YCluster() = default;

 protected:
  OPC_SURFACE_PROTECTION surfaceProtection = OPC_SURFACE_UNPROTECTED;
};

// Geometry of one surface, filled by LoadImageSizes(). Sizes are in bytes except sizeX and sizeY,
// which are in pixels: 768 x 576 pixels of 3 bytes give a pitch of 2304 and an imageSize of
// 1327104.
struct OPCSurfaceInfo {
  int numImages;
  int sizeX;
  int sizeY;
  int bytesPerPixel;
  int pitch;
  int imageSize;
  // This field and the next carry the numbers of surface parameters 0x78000 and 0xd0000, which the
  // driver accepts on surface objects.
  int value78000;
  int valueD0000;
};

// Holds the arrays and the geometry but leaves sizing, allocation and release to virtual methods,
// because the pixel type is known first in OPCImage.
class OPCSurfaceMgr : public virtual YCluster {
 public:
  explicit OPCSurfaceMgr(unsigned int numImages);
  ~OPCSurfaceMgr() override;
  virtual OPCChannel* GetOPCChannel() = 0;
  virtual int LoadImageSizes(OPCSurfaceInfo* info) = 0;
  virtual int GetImageIndex() = 0;
  // Both arrays are passed by reference to the pointer, so an implementation can create or replace
  // them, and FreeSurfaces() can set them to null for the caller.
  virtual int AllocateSurfaces(void**& buffers, void**& images) = 0;
  virtual int FreeSurfaces(void**& buffers, void**& images) = 0;

  // Stores the number and resizes nothing. OPCImage uses it as the length of both arrays when it
  // frees them, so it must not change while they are allocated.
  void SetNumImages(unsigned int n) { info.numImages = static_cast<int>(n); }
  int GetNumImages() const { return info.numImages; }
  int GetImageSizeX() const { return info.sizeX; }
  int GetImageSizeY() const { return info.sizeY; }
  int GetImageSize() const { return info.imageSize; }
  int GetBytesPerPixel() const { return info.bytesPerPixel; }
  void* GetImage(int i);
  void* GetBuffer(int i);

 protected:
  int CreatePCSurfaces();
  int InitializeSurfaceSizes();
  int InitializeSurfacePtr();
  int ActivateSurfaces();
  int AddPCSurfacesToCluster();
  void DeleteSurfaces();

  // Three parallel views of the same frames: buffers holds the pixel memory, surfaces the driver
  // objects, and images the typed image over each buffer, stored as void pointers.
  void** buffers = nullptr;
  OPCSurface** surfaces = nullptr;
  int surfaceCount = 0;
  void** images = nullptr;
  OPCSurfaceInfo info;
};

class OPCSignal : public virtual YCluster {
 public:
  OPCSignal();
  ~OPCSignal() override;
  virtual int OnPCSurface(unsigned int surface) = 0;
  virtual void OnPCAcquisition(int signal) = 0;
  virtual void OnPCTiming(int signal) = 0;
  virtual void OnPCException(int signal) = 0;
  virtual void OnPCError(int signal) = 0;

  void UseAcquisitionCallBack(int on);
  void UseTimingCallBack(int on);
  void UseExceptionCallBack(int on);
  void UseErrorCallBack(int on);
  void GetUsedCallBacks(unsigned int& mask) const { mask = signalMask; }

  // Static because the driver takes a plain function pointer. The object has to travel in the
  // context pointer given at registration, which the driver hands back in info.
  static void PolycapCallBack(PC_CALLBACK_INFO* info);

 protected:
  void SetSurfaceProtection(OPC_SURFACE_PROTECTION protection);
  void SetSignal(unsigned int signal, int on);
  int ActivateSignal(int on);
  int RegisterCallBack(int on);
  // Waits for the completion event (or the second one) within the grab
  // time-out; false on time-out.
  bool WaitCompletion();
  void ResetCompletion();

  int acquisitionCallBack = 0;
  unsigned int signalMask = 1;
  std::uint32_t completion = 0, second = 0;

 private:
  using Handler = void (*)(OPCSignal*, PC_CALLBACK_INFO*);
  // The handlers are static and take the object as an argument, so they fit in a table of ordinary
  // function pointers.
  static void SurfaceProcessing(OPCSignal*, PC_CALLBACK_INFO*);
  static void SurfaceFilled(OPCSignal*, PC_CALLBACK_INFO*);
  static void UnrecoverableOverRun(OPCSignal*, PC_CALLBACK_INFO*);
  static void FrameTriggerViolation(OPCSignal*, PC_CALLBACK_INFO*);
  static void StartExposure(OPCSignal*, PC_CALLBACK_INFO*);
  static void EndExposure(OPCSignal*, PC_CALLBACK_INFO*);
  static void AcquisitionFailure(OPCSignal*, PC_CALLBACK_INFO*);
  // Eight entries, matching the signal numbers 1 to 8 that the driver can deliver.
  static const Handler SignalList[8];
};

// The driver's parameters belong to the assigned channel or processor and not to the cluster, so
// the OPCBase parameter calls are overridden below and sent on through Route().
class OPCCluster : public OPCSurfaceMgr, public OPCSignal, public OPCBase {
 public:
  OPCCluster(unsigned int numImages, OPC_SURFACE_PROTECTION protection);
  ~OPCCluster() override;

  OPCChannel* GetOPCChannel() override { return channel; }
  int GetImageIndex() override;
  OPCBase* GetSignalingObject() override;
  // Null for a bare cluster; OPCImage overrides it to return itself.
  virtual YGenericROI* GetGenericROI() { return nullptr; }
  virtual int SaveImage();
  virtual int CopyToClipBoard();
  virtual int CopyBmpInBuffers(int);
  virtual void* GetBitmapInfo();
  // A hook with no default action. The pointer is not const, so an override can alter the geometry
  // as well as read it.
  virtual void OnSurfaceInfo(OPCSurfaceInfo*) {}

  void AssignSource();
  void AssignSource(const char*, const char*, const char*);
  void AssignSource(const char*, const char*, int);
  // In the families that look up a board, the key that finds it is the last argument; a camera
  // file and model, or a process, come before it.
  void AssignSourceByIndex(const char* camFile, const char* model, int index);
  void AssignSourceByIndex(int index);
  void AssignSourceByIndex(const char* processName, int index);
  void AssignSourceByIndex(int processType, int index);
  void AssignSourceByPciPosition(const char* camFile, const char* model, int position);
  void AssignSourceByPciPosition(int position);
  void AssignSourceByPciPosition(const char* processName, int position);
  void AssignSourceByPciPosition(int processType, int position);
  void AssignSourceByBoardName(const char* camFile, const char* model, const char* name);
  void AssignSourceByBoardName(const char* name);
  void AssignSourceByBoardName(const char* processName, const char* name);
  void AssignSourceByBoardName(int processType, const char* name);
  void AssignSourceByBoardIdentifier(const char* camFile, const char* model, const char* identifier);
  void AssignSourceByBoardIdentifier(const char* identifier);
  void AssignSourceByBoardIdentifier(const char* processName, const char* identifier);
  void AssignSourceByBoardIdentifier(int processType, const char* identifier);
  void AssignSourceEx(const char* camFile, const char* model, int processType, OPCBoard* board = nullptr);
  void ChangeProcess(int processType);
  void ChangeProcess(const char* processName);
  int AssignChannel(const char* camFile, const char* model);
  int AssignProcessor(int processType);
  int AssignCluster(unsigned int numImages);
  void Activate(int on);
  void Grab();
  void Live(int count);
  void EndLive(int count);
  void SetTriggerMode(int a, int b);
  // Hides the one-argument SetNumImages() of OPCSurfaceMgr, so a call on a cluster has to state
  // the protection as well.
  void SetNumImages(unsigned int n, OPC_SURFACE_PROTECTION protection);
  OPCBoard* GetBoard() { return board; }
  OPCProcessor* GetProcessor() { return processor; }
  const char* GetModel() const { return model; }
  const char* GetCamFile() const { return camFile; }
  int GetProcessType() const { return processType; }
  int GetChannelState();
  int GetOperation();
  int IsActive() const { return active; }

  int SetParam(unsigned int id, int value) override;
  int SetParam(unsigned int id, const char* value) override;
  int SetParam(unsigned int id, double value) override;
  int SetParam(unsigned int id, std::uintptr_t instance) override;
  int SetParam(const char* name, int value) override;
  int SetParam(const char* name, const char* value) override;
  int SetParam(const char* name, double value) override;
  int SetParam(const char* name, std::uintptr_t instance) override;
  int GetParam(unsigned int id, int* value) override;
  int GetParam(unsigned int id, char* buffer, int size) override;
  int GetParam(unsigned int id, double* value) override;
  int GetParam(unsigned int id, std::uintptr_t* instance) override;
  int GetParam(const char* name, int* value) override;
  int GetParam(const char* name, char* buffer, int size) override;
  int GetParam(const char* name, double* value) override;
  int GetParam(const char* name, std::uintptr_t* instance) override;

 protected:
  // The object a parameter goes to: the processor for its own parameters,
  // else the channel; null without either.
  OPCBase* Route(unsigned int id);
  OPCBase* Route(const char* name);
  // Records the board found by a lookup (or null) and runs the assignment.
  void AssignFound(OPCBoard* board, const char* camFile, const char* model, int processType, const char* trace);

  OPCBoard* board = nullptr;
  // A channel keeps a list of clusters and a processor a user count, so several clusters can point
  // at the same objects; a cluster is not their sole owner.
  OPCChannel* channel = nullptr;
  OPCProcessor* processor = nullptr;
  char model[260] = {};
  char camFile[260] = {};
  int processType = 0;
  int active = 0;
};

// Internal: allocation of surface buffers (zeroed read-write pages).
void* OPCAllocateBuffer(int size);
// The size has to be the one given to OPCAllocateBuffer(), as the buffer does not come with its
// length.
void OPCFreeBuffer(void* buffer, int size);
void OPCRefuse(const char* trace);

template <class T>
class OPCImage : public YImage<T>, public OPCCluster {
 public:
  // Three surfaces by default: the application can look at one while the driver moves on through
  // the others.
  OPCImage() : OPCImage(3, OPC_SURFACE_UNPROTECTED) {}
  OPCImage(unsigned int count, OPC_SURFACE_PROTECTION protection) : YImage<T>(), OPCCluster(count, protection) {}
  // The work is done here and not in a base destructor because FreeSurfaces() is virtual and its
  // implementation is gone once OPCImage is destroyed. Deactivation comes first, so that the
  // memory is released after acquisition has been switched off. Hooks overridden in a further
  // derived class no longer run at this point, so such a class should deactivate in its own
  // destructor.
  ~OPCImage() override {
    Activate(0);
    // Either array can exist without the other, for example after an allocation that gave up
    // early.
    if (buffers || images) FreeSurfaces(buffers, images);
    DeleteSurfaces();
  }

  // The geometry follows from the camera and the surface memory, so the setters refuse. Code in
  // this class that must change it calls YImage<T>::SetImagePtr by its qualified name.
  void SetOrgX(int) { OPCRefuse("OPCImage::SetOrgX"); }
  void SetOrgY(int) { OPCRefuse("OPCImage::SetOrgY"); }
  void SetWidth(int) { OPCRefuse("OPCImage::SetWidth"); }
  void SetHeight(int) { OPCRefuse("OPCImage::SetHeight"); }
  void SetSize(int, int) override { OPCRefuse("OPCImage::SetSize"); }
  void SetSize(YGenericROI*) override { OPCRefuse("OPCImage::SetSize"); }
  void SetImagePtr(int, int, void*, int) { OPCRefuse("OPCImage::SetImagePtr"); }
  void SetImagePtr(void*, int) { OPCRefuse("OPCImage::SetImagePtr"); }

  // The cast matches AllocateSurfaces(), which stores exactly YImage<T> pointers in the array.
  YImage<T>* operator[](int i) { return static_cast<YImage<T>*>(GetImage(i)); }
  YGenericROI* GetGenericROI() override { return this; }

  // The first pixel of the surface shown now (read atomically: a driver
  // thread moves it).
  void* GetSurfacePtr() const { return std::atomic_ref<void*>(const_cast<OPCImage*>(this)->data).load(); }

  // Empty so that the image can be used as it is; a derived class overrides the events it needs.
  void OnPCAcquisition(int) override {}
  void OnPCTiming(int) override {}
  void OnPCException(int) override {}
  void OnPCError(int) override {}

  // Returns 1 without a channel or when a read fails. The reads stop at the first failure, so
  // sizeX may already be changed when 1 comes back.
  int LoadImageSizes(OPCSurfaceInfo* s) override {
    int v = 0;
    if (!channel) return 1;
    if (channel->GetParam(0x82c000u, &s->sizeX) || channel->GetParam(0x830000u, &s->sizeY) ||
        channel->GetParam(0x81c000u, &v))
      return 1;
    // Taken from the pixel type and not from the driver; the driver's own pixel size in v matters
    // just for the next test.
    s->bytesPerPixel = static_cast<int>(sizeof(T));
    // A three-byte image on a source with pixel size 1 asks for mode 2. In other cases the field
    // keeps its earlier value, so it has to be set beforehand.
    if (v == 1 && s->bytesPerPixel == 3) s->valueD0000 = 2;
    s->pitch = s->sizeX * s->bytesPerPixel;
    s->imageSize = s->pitch * s->sizeY;
    s->value78000 = 1;
    return 0;
  }

  int AllocateSurfaces(void**& bufs, void**& imgs) override {
    const int n = info.numImages;
    if (n <= 0 || info.sizeX <= 0 || info.sizeY <= 0) return 1;
    // The () fills a new array with nulls, which the loop reads as not yet allocated. An existing
    // array is kept and its buffers are reused, so they must suit the current size.
    if (!bufs) bufs = new void*[static_cast<std::size_t>(n)]();
    // The image objects are rebuilt on every call, even when the pixel buffers are reused, since
    // their geometry may have changed.
    if (imgs) FreeImages(imgs);
    imgs = new void*[static_cast<std::size_t>(n)]();
    // Rows of the surfaces are the driver's pitch apart, not the image's
    // default padded pitch.
    const int bitsPerRow = info.pitch * 8;
    for (int i = 0; i < n; ++i) {
      if (!bufs[i]) bufs[i] = OPCAllocateBuffer(info.imageSize);
      // What was made so far stays in the arrays for a later FreeSurfaces(); image entries not
      // reached are still null.
      if (!bufs[i]) return 1;
      auto* img = new YImage<T>();
      img->SetImagePtr(info.sizeX, info.sizeY, bufs[i], bitsPerRow);
      imgs[i] = img;
    }
    // Until the first surface is reported, the image itself shows surface 0.
    YImage<T>::SetImagePtr(info.sizeX, info.sizeY, bufs[0], bitsPerRow);
    return 0;
  }

  int FreeSurfaces(void**& bufs, void**& imgs) override {
    // Detaches the image before the memory goes, so its data pointer does not refer to a freed
    // buffer.
    YImage<T>::SetImagePtr(0, 0, nullptr, 0);
    if (imgs) FreeImages(imgs);
    if (bufs) {
      // Uses the count and size in info, which must still be those of the allocation.
      for (int i = 0; i < info.numImages; ++i) OPCFreeBuffer(bufs[i], info.imageSize);
      delete[] bufs;
      bufs = nullptr;
    }
    return 0;
  }

  // Looks up the pixel address of the reported surface and shows it. No pixels are copied. If the
  // lookup fails, the image stays on the surface it had and the status goes back to the caller.
  int OnPCSurface(unsigned int surface) override {
    std::uintptr_t address = 0;
    OPCBase s(surface);
    const int status = s.GetParam(0x70000u, &address);
    if (status == 0) std::atomic_ref<void*>(this->data).store(reinterpret_cast<void*>(address));
    return status;
  }

 private:
  void FreeImages(void**& imgs) {
    // The cast back is required: deleting through a void pointer would not run the image's
    // destructor.
    for (int i = 0; i < info.numImages; ++i) delete static_cast<YImage<T>*>(imgs[i]);
    delete[] imgs;
    imgs = nullptr;
  }
};

using OPCImageBW8 = OPCImage<YBW8>;
using OPCImageBW16 = OPCImage<YBW16>;
using OPCImageC16 = OPCImage<YC16>;
using OPCImageC24 = OPCImage<YC24>;
using OPCImageC24A = OPCImage<YC24A>;

// Wrapper of the driver's source chooser.
struct IPcSourceChooser;
class CreationWizard {
 public:
  CreationWizard() = default;
  ~CreationWizard();
  bool Create();
  // The interface is counted through AddRef() and Release(), but copying this wrapper copies the
  // bare pointer, so pass the wrapper by reference.
  IPcSourceChooser* chooser = nullptr;
};
