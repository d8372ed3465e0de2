/*
 * Defines the bit sets that describe objects, classes, functions, structures, packages and
 * properties, together with the operators and tests that work on them. Each enumeration is
 * followed at once by a macro call that generates its bitwise operators, so combined values keep
 * the enumeration's own type and can be computed at compile time. The wider masks are built from
 * single bits inside the enumerations. The constants at the end turn declaration words into
 * property flags; they are joined with | and given to a property when it is made.
 */
#pragma once

// Flag sets of the object model. The bit values are the engine's: content,
// saved data and the structure converters read them by number.

#include "CoreTypes.h"

#include <type_traits>

// Every operator goes through the underlying integer type and casts back. Without these, a scoped
// enumeration has no bitwise operators, and an unscoped one yields an integer that doesn't convert
// back by itself. The assigning forms call the binary ones, so the order inside the macro matters.
// The ~ operator also sets bits that no enumerator names, so its result is meant as a mask, as in
// Flags &= ~Bit. The ! operator is true only when no bit is set.
#define KESTO_ENUM_CLASS_FLAGS(Enum) \
	inline constexpr Enum operator|(Enum A, Enum B) { return static_cast<Enum>(static_cast<std::underlying_type_t<Enum>>(A) | static_cast<std::underlying_type_t<Enum>>(B)); } \
	inline constexpr Enum operator&(Enum A, Enum B) { return static_cast<Enum>(static_cast<std::underlying_type_t<Enum>>(A) & static_cast<std::underlying_type_t<Enum>>(B)); } \
	inline constexpr Enum operator^(Enum A, Enum B) { return static_cast<Enum>(static_cast<std::underlying_type_t<Enum>>(A) ^ static_cast<std::underlying_type_t<Enum>>(B)); } \
	inline constexpr Enum operator~(Enum A) { return static_cast<Enum>(~static_cast<std::underlying_type_t<Enum>>(A)); } \
	inline constexpr Enum& operator|=(Enum& A, Enum B) { return A = A | B; } \
	inline constexpr Enum& operator&=(Enum& A, Enum B) { return A = A & B; } \
	inline constexpr Enum& operator^=(Enum& A, Enum B) { return A = A ^ B; } \
	inline constexpr bool operator!(Enum A) { return !static_cast<std::underlying_type_t<Enum>>(A); }

#ifndef ENUM_CLASS_FLAGS
// Defined only when no earlier header has done so. The enumerations below use the KESTO_ name
// directly and so don't depend on which definition came first.
#define ENUM_CLASS_FLAGS(Enum) KESTO_ENUM_CLASS_FLAGS(Enum)
#endif

template <typename Enum>
constexpr bool EnumHasAnyFlags(Enum Flags, Enum Contains)
{
	// One shared bit is enough: 0x5 tested against 0x6 leaves 0x4, so the answer is true. An empty
	// Contains shares nothing and gives false.
	return (static_cast<std::underlying_type_t<Enum>>(Flags) & static_cast<std::underlying_type_t<Enum>>(Contains)) != 0;
}

template <typename Enum>
constexpr bool EnumHasAllFlags(Enum Flags, Enum Contains)
{
	using U = std::underlying_type_t<Enum>;
	// Compares with Contains rather than with zero, so every asked bit must be there: 0x5 against
	// 0x6 leaves 0x4, which isn't 0x6, so the answer is false. An empty Contains gives true, the
	// opposite of EnumHasAnyFlags.
	return (static_cast<U>(Flags) & static_cast<U>(Contains)) == static_cast<U>(Contains);
}

// Object flags (the engine's EObjectFlags).
enum EObjectFlags : int32
{
	// The values are fixed hexadecimal numbers, not a running count, so a new flag must take a
	// free bit and leave the others where they are. Bit 0x04000000 is skipped.
	RF_NoFlags = 0x00000000,
	RF_Public = 0x00000001,
	RF_Standalone = 0x00000002,
	RF_MarkAsNative = 0x00000004,
	RF_Transactional = 0x00000008,
	RF_ClassDefaultObject = 0x00000010,
	RF_ArchetypeObject = 0x00000020,
	RF_Transient = 0x00000040,
	RF_MarkAsRootSet = 0x00000080,
	RF_TagGarbageTemp = 0x00000100,
	RF_NeedInitialization = 0x00000200,
	RF_NeedLoad = 0x00000400,
	RF_KeepForCooker = 0x00000800,
	RF_NeedPostLoad = 0x00001000,
	RF_NeedPostLoadSubobjects = 0x00002000,
	RF_NewerVersionExists = 0x00004000,
	RF_BeginDestroyed = 0x00008000,
	RF_FinishDestroyed = 0x00010000,
	RF_BeingRegenerated = 0x00020000,
	RF_DefaultSubObject = 0x00040000,
	RF_WasLoaded = 0x00080000,
	RF_TextExportTransient = 0x00100000,
	RF_LoadCompleted = 0x00200000,
	RF_InheritableComponentTemplate = 0x00400000,
	RF_DuplicateTransient = 0x00800000,
	RF_StrongRefOnFrame = 0x01000000,
	RF_NonPIEDuplicateTransient = 0x02000000,
	RF_WillBeLoaded = 0x08000000,
	RF_HasExternalPackage = 0x10000000,
};
KESTO_ENUM_CLASS_FLAGS(EObjectFlags)

// Flags the object table keeps beside each object.
enum class EInternalObjectFlags : int32
{
	// A scoped enumeration: it doesn't turn into an integer by itself, so tests go through
	// EnumHasAnyFlags or the generated operators. Its bits overlap those of EObjectFlags (1 << 23
	// is also RF_DuplicateTransient), so the two sets must never be stored in or tested against
	// the same word.
	None = 0,
	ReachableInCluster = 1 << 23,
	ClusterRoot = 1 << 24,
	Native = 1 << 25,
	Async = 1 << 26,
	AsyncLoading = 1 << 27,
	Unreachable = 1 << 28,
	// The highest bit in use. One further would be the sign bit of the int32.
	RootSet = 1 << 30,
	// Marked for destruction: IsValid answers false from this moment on.
	Garbage = 1 << 21,
};
KESTO_ENUM_CLASS_FLAGS(EInternalObjectFlags)

enum EClassFlags : uint32
{
	CLASS_None = 0x00000000u,
	// Not part of CLASS_Inherit, so masking a super class's flags with that set drops this bit.
	// The same holds for CLASS_Native, CLASS_Interface and CLASS_Hidden, while CLASS_Config and
	// CLASS_Deprecated pass through.
	CLASS_Abstract = 0x00000001u,
	CLASS_DefaultConfig = 0x00000002u,
	CLASS_Config = 0x00000004u,
	CLASS_Transient = 0x00000008u,
	CLASS_Optional = 0x00000010u,
	CLASS_MatchedSerializers = 0x00000020u,
	CLASS_ProjectUserConfig = 0x00000040u,
	CLASS_Native = 0x00000080u,
	CLASS_NotPlaceable = 0x00000200u,
	CLASS_PerObjectConfig = 0x00000400u,
	CLASS_ReplicationDataIsSetUp = 0x00000800u,
	CLASS_EditInlineNew = 0x00001000u,
	CLASS_CollapseCategories = 0x00002000u,
	CLASS_Interface = 0x00004000u,
	CLASS_Const = 0x00010000u,
	CLASS_NeedsDeferredDependencyLoading = 0x00020000u,
	CLASS_CompiledFromBlueprint = 0x00040000u,
	CLASS_MinimalAPI = 0x00080000u,
	CLASS_RequiredAPI = 0x00100000u,
	CLASS_DefaultToInstanced = 0x00200000u,
	CLASS_TokenStreamAssembled = 0x00400000u,
	CLASS_HasInstancedReference = 0x00800000u,
	CLASS_Hidden = 0x01000000u,
	CLASS_Deprecated = 0x02000000u,
	CLASS_HideDropDown = 0x04000000u,
	CLASS_GlobalUserConfig = 0x08000000u,
	CLASS_Intrinsic = 0x10000000u,
	CLASS_Constructed = 0x20000000u,
	CLASS_ConfigDoNotCheckDefaults = 0x40000000u,
	// Takes bit 31, which is why this enumeration is unsigned and its values carry the u suffix.
	CLASS_NewerVersionExists = 0x80000000u,

	// What a subclass takes over from its super class.
	CLASS_Inherit = CLASS_Transient | CLASS_Optional | CLASS_DefaultConfig | CLASS_Config | CLASS_PerObjectConfig
		| CLASS_ConfigDoNotCheckDefaults | CLASS_NotPlaceable | CLASS_Const | CLASS_HasInstancedReference | CLASS_Deprecated
		| CLASS_DefaultToInstanced | CLASS_GlobalUserConfig | CLASS_ProjectUserConfig | CLASS_NeedsDeferredDependencyLoading,
};
KESTO_ENUM_CLASS_FLAGS(EClassFlags)

enum EFunctionFlags : uint32
{
	FUNC_None = 0x00000000u,
	FUNC_Final = 0x00000001u,
	FUNC_RequiredAPI = 0x00000002u,
	FUNC_BlueprintAuthorityOnly = 0x00000004u,
	FUNC_BlueprintCosmetic = 0x00000008u,
	FUNC_Net = 0x00000040u,
	FUNC_NetReliable = 0x00000080u,
	FUNC_NetRequest = 0x00000100u,
	FUNC_Exec = 0x00000200u,
	FUNC_Native = 0x00000400u,
	FUNC_Event = 0x00000800u,
	FUNC_NetResponse = 0x00001000u,
	FUNC_Static = 0x00002000u,
	FUNC_NetMulticast = 0x00004000u,
	FUNC_UbergraphFunction = 0x00008000u,
	FUNC_MulticastDelegate = 0x00010000u,
	// The three access bits are neighbours, 0x20000, 0x40000 and 0x80000, and
	// FUNC_AccessSpecifiers joins them to 0xE0000. Masking a function's flags with it leaves the
	// access alone.
	FUNC_Public = 0x00020000u,
	FUNC_Private = 0x00040000u,
	FUNC_Protected = 0x00080000u,
	FUNC_Delegate = 0x00100000u,
	FUNC_NetServer = 0x00200000u,
	FUNC_HasOutParms = 0x00400000u,
	FUNC_HasDefaults = 0x00800000u,
	FUNC_NetClient = 0x01000000u,
	FUNC_DLLImport = 0x02000000u,
	FUNC_BlueprintCallable = 0x04000000u,
	FUNC_BlueprintEvent = 0x08000000u,
	FUNC_BlueprintPure = 0x10000000u,
	FUNC_EditorOnly = 0x20000000u,
	FUNC_Const = 0x40000000u,
	FUNC_NetValidate = 0x80000000u,
	FUNC_AccessSpecifiers = FUNC_Public | FUNC_Private | FUNC_Protected,
};
KESTO_ENUM_CLASS_FLAGS(EFunctionFlags)

enum EStructFlags : int32
{
	STRUCT_NoFlags = 0x00000000,
	STRUCT_Native = 0x00000001,
	STRUCT_IdenticalNative = 0x00000002,
	STRUCT_HasInstancedReference = 0x00000004,
	STRUCT_NoExport = 0x00000008,
	STRUCT_Atomic = 0x00000010,
	STRUCT_Immutable = 0x00000020,
	STRUCT_AddStructReferencedObjects = 0x00000040,
	STRUCT_RequiredAPI = 0x00000200,
	STRUCT_NetSerializeNative = 0x00000400,
	STRUCT_SerializeNative = 0x00000800,
	STRUCT_CopyNative = 0x00001000,
	// This bit and the next two have namesakes among the property flags, but at other positions:
	// here plain data is 0x2000, there it is bit 30. Carry them over one by one, not by copying
	// the number.
	STRUCT_IsPlainOldData = 0x00002000,
	STRUCT_NoDestructor = 0x00004000,
	STRUCT_ZeroConstructor = 0x00008000,
	STRUCT_ExportTextItemNative = 0x00010000,
	STRUCT_ImportTextItemNative = 0x00020000,
};
KESTO_ENUM_CLASS_FLAGS(EStructFlags)

enum EPackageFlags : uint32
{
	PKG_None = 0x00000000u,
	PKG_NewlyCreated = 0x00000001u,
	PKG_ClientOptional = 0x00000002u,
	PKG_ServerSideOnly = 0x00000004u,
	PKG_CompiledIn = 0x00000010u,
	PKG_ForDiffing = 0x00000020u,
	PKG_EditorOnly = 0x00000040u,
	PKG_Developer = 0x00000080u,
	PKG_ContainsScript = 0x00200000u,
};
KESTO_ENUM_CLASS_FLAGS(EPackageFlags)

// Property flags (64 bits, the engine's bit numbers).
enum EPropertyFlags : uint64
{
	// Needs 64 bits because the numbering runs up to bit 55. The gaps (12, 15, 20, 22, 23, 26 and
	// 37) are part of the numbering, so don't close them.
	CPF_None = 0,
	CPF_Edit = 1ull << 0,
	CPF_ConstParm = 1ull << 1,
	CPF_BlueprintVisible = 1ull << 2,
	CPF_ExportObject = 1ull << 3,
	CPF_BlueprintReadOnly = 1ull << 4,
	CPF_Net = 1ull << 5,
	CPF_EditFixedSize = 1ull << 6,
	CPF_Parm = 1ull << 7,
	CPF_OutParm = 1ull << 8,
	CPF_ZeroConstructor = 1ull << 9,
	CPF_ReturnParm = 1ull << 10,
	CPF_DisableEditOnTemplate = 1ull << 11,
	CPF_Transient = 1ull << 13,
	CPF_Config = 1ull << 14,
	CPF_DisableEditOnInstance = 1ull << 16,
	CPF_EditConst = 1ull << 17,
	CPF_GlobalConfig = 1ull << 18,
	CPF_InstancedReference = 1ull << 19,
	CPF_DuplicateTransient = 1ull << 21,
	CPF_SaveGame = 1ull << 24,
	CPF_NoClear = 1ull << 25,
	CPF_ReferenceParm = 1ull << 27,
	CPF_BlueprintAssignable = 1ull << 28,
	CPF_Deprecated = 1ull << 29,
	CPF_IsPlainOldData = 1ull << 30,
	CPF_RepSkip = 1ull << 31,
	// The first flag beyond 32 bits. The 1ull is needed here, since shifting an int by 32 is
	// undefined, and holding the flags in a 32-bit variable would lose this bit and all above it.
	CPF_RepNotify = 1ull << 32,
	CPF_Interp = 1ull << 33,
	CPF_NonTransactional = 1ull << 34,
	CPF_EditorOnly = 1ull << 35,
	CPF_NoDestructor = 1ull << 36,
	CPF_AutoWeak = 1ull << 38,
	CPF_ContainsInstancedReference = 1ull << 39,
	CPF_AssetRegistrySearchable = 1ull << 40,
	CPF_SimpleDisplay = 1ull << 41,
	CPF_AdvancedDisplay = 1ull << 42,
	CPF_Protected = 1ull << 43,
	CPF_BlueprintCallable = 1ull << 44,
	CPF_BlueprintAuthorityOnly = 1ull << 45,
	CPF_TextExportTransient = 1ull << 46,
	CPF_NonPIEDuplicateTransient = 1ull << 47,
	CPF_ExposeOnSpawn = 1ull << 48,
	CPF_PersistentInstance = 1ull << 49,
	CPF_UObjectWrapper = 1ull << 50,
	CPF_HasGetValueTypeHash = 1ull << 51,
	CPF_NativeAccessSpecifierPublic = 1ull << 52,
	CPF_NativeAccessSpecifierProtected = 1ull << 53,
	CPF_NativeAccessSpecifierPrivate = 1ull << 54,
	CPF_SkipSerialization = 1ull << 55,

	// Bits 52 to 54. A result of zero under this mask means that no access was given.
	CPF_NativeAccessSpecifiers = CPF_NativeAccessSpecifierPublic | CPF_NativeAccessSpecifierProtected | CPF_NativeAccessSpecifierPrivate,
	// Marks what makes a property a parameter, and of which sort. The sum is 0x08000582.
	CPF_ParmFlags = CPF_Parm | CPF_OutParm | CPF_ReturnParm | CPF_ReferenceParm | CPF_ConstParm,
	// CPF_Edit is left out here and added by the three sets that follow.
	CPF_PropagateToArrayInner = CPF_ExportObject | CPF_PersistentInstance | CPF_InstancedReference | CPF_ContainsInstancedReference
		| CPF_Config | CPF_EditConst | CPF_Deprecated | CPF_EditorOnly | CPF_AutoWeak | CPF_UObjectWrapper,
	// Equal to the key and element sets below. Each has its own name, so a change to one must be
	// weighed for the others.
	CPF_PropagateToMapValue = CPF_PropagateToArrayInner | CPF_Edit,
	CPF_PropagateToMapKey = CPF_PropagateToArrayInner | CPF_Edit,
	CPF_PropagateToSetElement = CPF_PropagateToArrayInner | CPF_Edit,
	// The four flags that follow from the C++ type and not from the declaration; ComputedFlagsFor
	// in PropertyBase.h derives the same four.
	CPF_ComputedFlags = CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor | CPF_HasGetValueTypeHash,
	// Sets the unnamed bits too, so it equals ~CPF_None.
	CPF_AllFlags = 0xFFFFFFFFFFFFFFFFull,
};
KESTO_ENUM_CLASS_FLAGS(EPropertyFlags)

// The engine's property specifiers, spelled as in a UPROPERTY() declaration:
// Prop(&FMyStruct::Speed, "Speed", UP::EditAnywhere | UP::BlueprintReadWrite).
namespace UP
{
	// The constants are typed as EPropertyFlags, so joining them picks the generated operator and
	// the result needs no cast.
	inline constexpr EPropertyFlags None = CPF_None;
	inline constexpr EPropertyFlags EditAnywhere = CPF_Edit;
	// Editing is granted by one bit and narrowed by another: bit 0 plus bit 16 gives 0x10001.
	inline constexpr EPropertyFlags EditDefaultsOnly = CPF_Edit | CPF_DisableEditOnInstance;
	inline constexpr EPropertyFlags EditInstanceOnly = CPF_Edit | CPF_DisableEditOnTemplate;
	// The Visible words also set CPF_Edit and add CPF_EditConst. Testing CPF_Edit alone therefore
	// doesn't tell whether a value may be changed.
	inline constexpr EPropertyFlags VisibleAnywhere = CPF_Edit | CPF_EditConst;
	inline constexpr EPropertyFlags VisibleDefaultsOnly = CPF_Edit | CPF_EditConst | CPF_DisableEditOnInstance;
	inline constexpr EPropertyFlags VisibleInstanceOnly = CPF_Edit | CPF_EditConst | CPF_DisableEditOnTemplate;
	inline constexpr EPropertyFlags BlueprintReadWrite = CPF_BlueprintVisible;
	// Read-only is an extra bit on top of visible, 0x4 | 0x10 = 0x14. Joined with
	// BlueprintReadWrite the result is still read-only.
	inline constexpr EPropertyFlags BlueprintReadOnly = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
	inline constexpr EPropertyFlags BlueprintAssignable = CPF_BlueprintAssignable;
	inline constexpr EPropertyFlags BlueprintCallable = CPF_BlueprintCallable;
	inline constexpr EPropertyFlags BlueprintAuthorityOnly = CPF_BlueprintAuthorityOnly;
	inline constexpr EPropertyFlags Transient = CPF_Transient;
	inline constexpr EPropertyFlags DuplicateTransient = CPF_DuplicateTransient;
	inline constexpr EPropertyFlags NonPIEDuplicateTransient = CPF_NonPIEDuplicateTransient;
	inline constexpr EPropertyFlags TextExportTransient = CPF_TextExportTransient;
	inline constexpr EPropertyFlags Config = CPF_Config;
	// Includes CPF_Config, so a test for that bit finds both sorts.
	inline constexpr EPropertyFlags GlobalConfig = CPF_GlobalConfig | CPF_Config;
	inline constexpr EPropertyFlags ExposeOnSpawn = CPF_ExposeOnSpawn;
	inline constexpr EPropertyFlags SaveGame = CPF_SaveGame;
	// All three bits are also in CPF_PropagateToArrayInner.
	inline constexpr EPropertyFlags Instanced = CPF_PersistentInstance | CPF_ExportObject | CPF_InstancedReference;
	inline constexpr EPropertyFlags Export = CPF_ExportObject;
	inline constexpr EPropertyFlags NoClear = CPF_NoClear;
	inline constexpr EPropertyFlags EditFixedSize = CPF_EditFixedSize;
	inline constexpr EPropertyFlags SimpleDisplay = CPF_SimpleDisplay;
	inline constexpr EPropertyFlags AdvancedDisplay = CPF_AdvancedDisplay;
	// Brings editing and read-write visibility along, so neither has to be written out.
	inline constexpr EPropertyFlags Interp = CPF_Edit | CPF_BlueprintVisible | CPF_Interp;
	inline constexpr EPropertyFlags NonTransactional = CPF_NonTransactional;
	inline constexpr EPropertyFlags SkipSerialization = CPF_SkipSerialization;
	inline constexpr EPropertyFlags AssetRegistrySearchable = CPF_AssetRegistrySearchable;
	inline constexpr EPropertyFlags Replicated = CPF_Net;
	// Contains everything Replicated sets, so the two needn't be joined.
	inline constexpr EPropertyFlags ReplicatedUsing = CPF_Net | CPF_RepNotify;
	// Joining words can only add bits, so this is a flag of its own and doesn't take CPF_Net away.
	inline constexpr EPropertyFlags NotReplicated = CPF_RepSkip;
	inline constexpr EPropertyFlags Deprecated = CPF_Deprecated;
	// Native access of a member (public is assumed when none is given).
	inline constexpr EPropertyFlags Protected = CPF_NativeAccessSpecifierProtected;
	// There is no word for public access; leaving both out means it.
	inline constexpr EPropertyFlags Private = CPF_NativeAccessSpecifierPrivate;
	// A non-const reference parameter that content passes in (the engine's UPARAM(ref)).
	inline constexpr EPropertyFlags Ref = CPF_ReferenceParm;
}
