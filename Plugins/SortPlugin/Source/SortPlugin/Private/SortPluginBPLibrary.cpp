/*
 * Publishes the sort, filter, statistics, clamp, search, random and text functions of
 * USortPluginBPLibrary to Blueprint. The class block hands the builder B one entry per function:
 * the name script sees, the C++ member to call, its flags and its parameter names in order. Most
 * entries use a typed binding, while the four array functions that take any element type bring
 * their own exec function, which reads the caller's containers from the script frame. Nothing is
 * computed here, so a change to a member's signature has to be matched in its entry.
 */
#include "SortPluginBPLibrary.h"

#include "Modules/ModuleManager.h"

// The module has no startup or shutdown work of its own, so the engine's empty default
// implementation is enough. The second argument has to be the module's name, because the module is
// found by it.
IMPLEMENT_MODULE(FDefaultModuleImpl, SortPlugin)

KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FActorFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FActorSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FByteFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FByteSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FFloatFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FFloatSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FIntFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FIntSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FInt64FilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FInt64SortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FNameFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FNameSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FObjectFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FObjectSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FStringFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FStringSortDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FVectorFilterDelegate, SORTPLUGIN_PACKAGE)
KESTO_IMPLEMENT_DELEGATE_SIGNATURE(FVectorSortDelegate, SORTPLUGIN_PACKAGE)

KESTO_IMPLEMENT_CLASS(USortPluginBPLibrary, SORTPLUGIN_PACKAGE, CLASS_None)
{
	// Callable entries become nodes with execution pins: they run when control reaches them, and
	// their outputs keep that result for later readers. Functions that write into the caller's
	// array need this, since the moment of the write matters.
	constexpr EFunctionFlags Callable = FUNC_BlueprintCallable;
	// Pure entries have no execution pins and are evaluated when a connected node needs their
	// value. FUNC_BlueprintPure is added to FUNC_BlueprintCallable rather than replacing it,
	// because a pure function is still one that graphs may call. The cast keeps the combined bits
	// in the EFunctionFlags type that the entries pass.
	constexpr EFunctionFlags Pure = static_cast<EFunctionFlags>(FUNC_BlueprintCallable | FUNC_BlueprintPure);

	// Sorting by value and by distance.
	B.Function<&USortPluginBPLibrary::SortByte>("SortByte", Callable, {"Array", "bIsAscending"});
	// UP::Ref marks the array as an input passed by reference, so the Ref form can change the
	// caller's own array; the form without Ref leaves the mark off. The pairs below follow the
	// same scheme, and a new pair should keep it: the mark belongs to the array alone, not to the
	// parameters after it.
	B.Function<&USortPluginBPLibrary::SortByteRef>("SortByteRef", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortInteger>("SortInteger", Callable, {"Array", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortIntegerRef>("SortIntegerRef", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortInteger64>("SortInteger64", Callable, {"Array", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortInteger64Ref>("SortInteger64Ref", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortFloat>("SortFloat", Callable, {"Array", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortFloatRef>("SortFloatRef", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortName>("SortName", Callable, {"Array", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortNameRef>("SortNameRef", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortString>("SortString", Callable, {"Array", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortStringRef>("SortStringRef", Callable, {{"Array", UP::Ref}, "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortActor>("SortActor", Callable, {"Array", "Actor", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortActorRef>("SortActorRef", Callable, {{"Array", UP::Ref}, "Actor", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortVector>("SortVector", Callable, {"Array", "Origin", "bIsAscending"});
	B.Function<&USortPluginBPLibrary::SortVectorRef>("SortVectorRef", Callable, {{"Array", UP::Ref}, "Origin", "bIsAscending"});

	// Content's predicates.
	B.Function<&USortPluginBPLibrary::PredicateSortActor>("PredicateSortActor", Callable, {"Array", "PredicateFunction", "InvertResult"});
	// InvertResult takes the place of bIsAscending in the predicate entries, because the order
	// comes from PredicateFunction, which the graph supplies. The delegate signatures implemented
	// at the top come as a Filter and a Sort one for each element type, so a new element type
	// needs both of them as well as its entries here.
	B.Function<&USortPluginBPLibrary::PredicateSortActorRef>("PredicateSortActorRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortByte>("PredicateSortByte", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortByteRef>("PredicateSortByteRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortFloat>("PredicateSortFloat", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortFloatRef>("PredicateSortFloatRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortInteger>("PredicateSortInteger", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortIntegerRef>("PredicateSortIntegerRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortInteger64>("PredicateSortInteger64", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortInteger64Ref>("PredicateSortInteger64Ref", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortName>("PredicateSortName", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortNameRef>("PredicateSortNameRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortObject>("PredicateSortObject", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortObjectRef>("PredicateSortObjectRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortString>("PredicateSortString", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortStringRef>("PredicateSortStringRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortVector>("PredicateSortVector", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateSortVectorRef>("PredicateSortVectorRef", Callable, {{"Array", UP::Ref}, "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterActor>("PredicateFilterActor", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterByte>("PredicateFilterByte", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterFloat>("PredicateFilterFloat", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterInteger>("PredicateFilterInteger", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterInteger64>("PredicateFilterInteger64", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterName>("PredicateFilterName", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterObject>("PredicateFilterObject", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterString>("PredicateFilterString", Callable, {"Array", "PredicateFunction", "InvertResult"});
	B.Function<&USortPluginBPLibrary::PredicateFilterVector>("PredicateFilterVector", Callable, {"Array", "PredicateFunction", "InvertResult"});

	// Statistics.
	B.Function<&USortPluginBPLibrary::SumFloat>("SumFloat", Callable, {"Array"});
	// A total outside the int32 range comes back wrapped: two elements of 2000000000 give
	// -294967296.
	B.Function<&USortPluginBPLibrary::SumInt>("SumInt", Callable, {"Array"});
	// The averages are float for every element type, 64-bit integers included. An empty array
	// gives 0, so a caller that must tell it from a true mean of 0 has to check the length first.
	B.Function<&USortPluginBPLibrary::AverageByte>("AverageByte", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::AverageFloat>("AverageFloat", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::AverageInteger>("AverageInteger", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::AverageInteger64>("AverageInteger64", Callable, {"Array"});
	// The index functions return a position, not a value, and INDEX_NONE (-1) for an empty array,
	// so graphs need to test the result before reading an element with it.
	B.Function<&USortPluginBPLibrary::MaximumByteIndex>("MaximumByteIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MaximumFloatIndex>("MaximumFloatIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MaximumIntegerIndex>("MaximumIntegerIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MaximumInteger64Index>("MaximumInteger64Index", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MinimumByteIndex>("MinimumByteIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MinimumFloatIndex>("MinimumFloatIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MinimumIntegerIndex>("MinimumIntegerIndex", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MinimumInteger64Index>("MinimumInteger64Index", Callable, {"Array"});
	B.Function<&USortPluginBPLibrary::MinMaxByteNormalization>("MinMaxByteNormalization", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::MinMaxFloatNormalization>("MinMaxFloatNormalization", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::MinMaxIntegerNormalization>("MinMaxIntegerNormalization", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::MinMaxInteger64Normalization>("MinMaxInteger64Normalization", Callable, {"Array", "Min", "Max"});

	// Clamping and search.
	B.Function<&USortPluginBPLibrary::ClampByte>("ClampByte", Callable, {"Array", "Min", "Max"});
	// A reversed pair of bounds, such as Min 7 and Max 3, leaves the array unchanged in every
	// clamp; the two are not swapped.
	B.Function<&USortPluginBPLibrary::ClampByteRef>("ClampByteRef", Callable, {{"Array", UP::Ref}, "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampFloat>("ClampFloat", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampFloatRef>("ClampFloatRef", Callable, {{"Array", UP::Ref}, "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampInteger>("ClampInteger", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampIntegerRef>("ClampIntegerRef", Callable, {{"Array", UP::Ref}, "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampInteger64>("ClampInteger64", Callable, {"Array", "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampInteger64Ref>("ClampInteger64Ref", Callable, {{"Array", UP::Ref}, "Min", "Max"});
	B.Function<&USortPluginBPLibrary::ClampVectorSize>("ClampVectorSize", Callable, {"Array", "MinSize", "MaxSize", "bOnly2D"});
	B.Function<&USortPluginBPLibrary::ClampVectorSizeRef>("ClampVectorSizeRef", Callable, {{"Array", UP::Ref}, "MinSize", "MaxSize", "bOnly2D"});
	// Closest, Distance and Index are outputs, yet they carry no UP::Ref: that mark is for arrays
	// that are both read and changed, while these parameters are there to bring results back. The
	// farthest entries are laid out the same way.
	B.Function<&USortPluginBPLibrary::ClosestActor>("ClosestActor", Callable, {"Array", "Origin", "Closest", "Distance", "Index"});
	B.Function<&USortPluginBPLibrary::FarthestActor>("FarthestActor", Callable, {"Array", "Origin", "Farthest", "Distance", "Index"});
	B.Function<&USortPluginBPLibrary::ClosestLocation>("ClosestLocation", Callable, {"Array", "Origin", "Closest", "Distance", "Index"});
	B.Function<&USortPluginBPLibrary::FarthestLocation>("FarthestLocation", Callable, {"Array", "Origin", "Farthest", "Distance", "Index"});

	// Random arrays.
	B.Function<&USortPluginBPLibrary::RandomBoolean>("RandomBoolean", Pure, {"Size"});
	// The random entries are pure, so one node feeding two consumers can be evaluated once for
	// each and hand them different arrays. A graph that needs one stable array has to store it in
	// a variable first. A range with MinValue above MaxValue gives an empty array.
	B.Function<&USortPluginBPLibrary::RandomByte>("RandomByte", Pure, {"Size", "MinValue", "MaxValue"});
	B.Function<&USortPluginBPLibrary::RandomInteger>("RandomInteger", Pure, {"Size", "MinValue", "MaxValue"});
	B.Function<&USortPluginBPLibrary::RandomInteger64>("RandomInteger64", Pure, {"Size", "MinValue", "MaxValue"});
	B.Function<&USortPluginBPLibrary::RandomFloat>("RandomFloat", Pure, {"Size", "MinValue", "MaxValue"});
	B.Function<&USortPluginBPLibrary::RandomVector>("RandomVector", Pure, {"Size", "MinValue", "MaxValue"});

	// Arrays of any element type.
	B.CustomThunk<&USortPluginBPLibrary::RandomItem>("RandomItem", &USortPluginBPLibrary::execRandomItem, Callable, {"ArrayA", "Weights", "Item", "Index"});
	// CustomThunk takes two members: the int32 version for C++ callers and the exec function that
	// script calls run. The exec function steps through its arguments in the order of the names
	// listed here, so reordering the names means reordering the steps as well. It can serve any
	// element type because it works with the property found in the frame, not with a fixed array
	// type.
	B.CustomThunk<&USortPluginBPLibrary::ExtractArray>("ExtractArray", &USortPluginBPLibrary::execExtractArray, Callable, {"ArrayA", "ArrayB", "StartIndex", "EndIndex"});
	B.CustomThunk<&USortPluginBPLibrary::ReverseArray>("ReverseArray", &USortPluginBPLibrary::execReverseArray, Callable, {"ArrayA", "ArrayB"});
	// ArrayB is a set here despite its name, and the exec function rejects any other kind of
	// container in that place.
	B.CustomThunk<&USortPluginBPLibrary::ToSet>("ToSet", &USortPluginBPLibrary::execToSet, Callable, {"ArrayA", "ArrayB"});

	// Text.
	B.Function<&USortPluginBPLibrary::SplitString>("SplitString", Pure, {"String", "Separator", "SearchCase", "RemoveEmptyString"});
	B.Function<&USortPluginBPLibrary::FilterMatch>("FilterMatch", Callable, {"Array", "Pattern", "bFound", "Index"});
	// Indexes holds one position for each returned string, whereas FilterMatch stops at the first
	// hit and gives a single Index.
	B.Function<&USortPluginBPLibrary::FilterMatches>("FilterMatches", Callable, {"Array", "Pattern", "bFound", "Indexes"});
}
