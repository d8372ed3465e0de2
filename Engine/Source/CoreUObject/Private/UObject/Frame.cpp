/*
 * Hands a native function its arguments one at a time. A frame holds a list of property and
 * address pairs, taken from a packed parameter block or supplied by the caller, and Step moves
 * through that list in order.
 */
#include "ObjectInternals.h"

FFrame::FFrame(UObject* InObject, UFunction* InNode, void* InLocals) : Node(InNode), Object(InObject), Locals(static_cast<uint8*>(InLocals))
{
	if (!InNode || !InLocals)
	{
		return;
	}
	for (FProperty* P : InNode->GetParameters())
	{
		// The return value shares the block but is no argument; listing it would give Step one
		// value too many.
		if (!P->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			Arguments.Add(FFrameArgument{P, P->ContainerPtrToValuePtr<void>(InLocals)});
		}
	}
}

FFrame::FFrame(UObject* InObject, UFunction* InNode, TArray<FFrameArgument> InArguments)
	: Node(InNode), Object(InObject), Arguments(MoveTemp(InArguments))
{
}

void FFrame::Step(UObject* Context, void* const Result, bool (*KindMatches)(const FProperty*))
{
	(void)Context;
	if (!HasMoreArguments())
	{
		// Cleared so that a caller does not take the previous argument for this one. Result keeps
		// whatever it held.
		MostRecentProperty = nullptr;
		MostRecentPropertyAddress = nullptr;
		return;
	}
	const FFrameArgument& Arg = Arguments[NextArgument++];
	MostRecentProperty = Arg.Property;
	MostRecentPropertyAddress = static_cast<uint8*>(Arg.Address);
	// A kind mismatch skips the copy but still uses up the argument, so later steps stay aligned.
	if (Result && Arg.Property && Arg.Address && (!KindMatches || KindMatches(Arg.Property)))
	{
		Arg.Property->CopyCompleteValue(Result, Arg.Address);
	}
}

bool CallFunctionWithFrame(UObject* Object, UFunction* Function, TArray<FFrameArgument> Arguments, void* Result)
{
	if (!Object || !Function)
	{
		return false;
	}
	FFrame Stack(Object, Function, MoveTemp(Arguments));
	Function->Invoke(Object, Stack, Result);
	return !Stack.bArrayContextFailed && !Stack.bAbortingExecution;
}
