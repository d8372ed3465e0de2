/*
 * Implements the application and its windows on an X server through Xlib. The application owns the
 * connection, creates the windows and keeps weak pointers to them; PumpMessages drains the event
 * queue, and Dispatch finds the window an event belongs to and calls the message handler. Window
 * methods update the base class's fields first and then send the matching X request, or ask the
 * window manager by a message to the root window. The clipboard is served from text held in this
 * process, so other clients can read it only while events are being pumped. Windows use the
 * application's connection and have to be destroyed before it.
 */
#include "GenericPlatform/GenericApplication.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	class FX11Application;

	// Pairs the recorded state of the base class with a server-side window. Once bDestroyed is set
	// the handle is dead, so the methods test that flag before they use it.
	class FX11Window : public FGenericWindow
	{
	public:
		FX11Window(FX11Application& InApp, const FGenericWindowDefinition& InDefinition, ::Window InHandle)
			: FGenericWindow(InDefinition), LastReportedPosition(InDefinition.XDesiredPositionOnScreen, InDefinition.YDesiredPositionOnScreen),
			  App(InApp), Handle(InHandle)
		{
		}
		// Destroy does its X work only once, so an explicit call followed by destruction is fine.
		// A window not yet destroyed still needs its application here.
		~FX11Window() override { Destroy(); }

		void ReshapeWindow(int32 InX, int32 InY, int32 InWidth, int32 InHeight) override;
		void MoveWindowTo(int32 InX, int32 InY) override;
		void Show() override;
		void Hide() override;
		void BringToFront(bool bForce = false) override;
		void HACK_ForceToFront() override;
		void Maximize() override;
		void Minimize() override;
		void Restore() override;
		bool IsMaximized() const override;
		bool IsMinimized() const override;
		void SetWindowMode(EWindowMode::Type InMode) override;
		int32 GetWindowBorderSize() const override;
		int32 GetWindowTitleBarSize() const override;
		void SetTitle(const FString& Title) override;
		void Destroy() override;
		void Present(const FColor* Pixels, int32 InWidth, int32 InHeight) override;

		::Window GetHandle() const { return Handle; }
		// The position the last move report gave (the one the engine recorded).
		FIntPoint LastReportedPosition;

	private:
		// _NET_WM_STATE: add (1) or remove (0) up to two states, through the window manager.
		void ChangeState(long Action, const char* First, const char* Second = nullptr);
		bool HasState(const char* State) const;
		// Reads a window property of 32-bit items and hands them to Use; false when absent.
		template <typename FUse>
		bool ReadProperty(const char* Name, Atom Type, long Length, FUse Use) const;
		// _NET_FRAME_EXTENTS: left, right, top, bottom (none without a window manager).
		bool GetFrameExtents(long Extents[4]) const;

		FX11Application& App;
		::Window Handle;
		// Kept between calls to Present so that frames of the same size reuse one allocation.
		std::vector<uint32> Frame;
	};

	class FX11Application : public FGenericApplication
	{
	public:
		// Takes over the connection, which the destructor closes. Passing False to XInternAtom
		// creates an atom that does not exist yet, so later comparisons have real values to work
		// with.
		explicit FX11Application(Display* InDisplay) : XDisplay(InDisplay)
		{
			Screen = DefaultScreen(XDisplay);
			DeleteAtom = XInternAtom(XDisplay, "WM_DELETE_WINDOW", False);
			Gc = XCreateGC(XDisplay, RootWindow(XDisplay, Screen), 0, nullptr);
			ClipboardAtom = XInternAtom(XDisplay, "CLIPBOARD", False);
			Utf8Atom = XInternAtom(XDisplay, "UTF8_STRING", False);
			TargetsAtom = XInternAtom(XDisplay, "TARGETS", False);
			TextAtom = XInternAtom(XDisplay, "TEXT", False);
			IncrAtom = XInternAtom(XDisplay, "INCR", False);
			TransferAtom = XInternAtom(XDisplay, "KESTO_CLIPBOARD", False);
		}
		~FX11Application() override
		{
			// The selection window and the graphics context are released through the connection,
			// so closing it comes last.
			if (SelectionWindow != 0)
			{
				XDestroyWindow(XDisplay, SelectionWindow);
			}
			XFreeGC(XDisplay, Gc);
			XCloseDisplay(XDisplay);
		}

		EPlatformBackend GetBackend() const override { return EPlatformBackend::X11; }

		TSharedRef<FGenericWindow> MakeWindow(const FGenericWindowDefinition& Definition) override
		{
			XSetWindowAttributes Attributes{};
			Attributes.background_pixel = BlackPixel(XDisplay, Screen);
			// Dispatch sees only what is selected here, apart from client messages and selection
			// events, which arrive without a mask. StructureNotifyMask brings the ConfigureNotify
			// events that report size and position.
			Attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
				| PointerMotionMask | StructureNotifyMask | FocusChangeMask;
			const ::Window Handle = XCreateWindow(XDisplay, RootWindow(XDisplay, Screen), Definition.XDesiredPositionOnScreen,
				Definition.YDesiredPositionOnScreen, FMath::Max(1, Definition.WidthDesiredOnScreen),
				FMath::Max(1, Definition.HeightDesiredOnScreen), 0, CopyFromParent, InputOutput, CopyFromParent,
				CWBackPixel | CWEventMask, &Attributes);
			// With this protocol registered, the close button sends a ClientMessage that Dispatch
			// turns into OnWindowClose. Without it, a window manager may cut the whole connection.
			Atom Protocols[] = {DeleteAtom};
			XSetWMProtocols(XDisplay, Handle, Protocols, 1);
			// Ask the window manager (when there is one) to keep the position we give.
			XSizeHints Hints{};
			Hints.flags = PPosition | PSize;
			Hints.x = Definition.XDesiredPositionOnScreen;
			Hints.y = Definition.YDesiredPositionOnScreen;
			Hints.width = Definition.WidthDesiredOnScreen;
			Hints.height = Definition.HeightDesiredOnScreen;
			if (Definition.bFixedSize)
			{
				// Equal minimum and maximum sizes are how a window manager learns that the window
				// cannot be resized.
				Hints.flags |= PMinSize | PMaxSize;
				Hints.min_width = Hints.max_width = FMath::Max(1, Definition.WidthDesiredOnScreen);
				Hints.min_height = Hints.max_height = FMath::Max(1, Definition.HeightDesiredOnScreen);
			}
			XSetWMNormalHints(XDisplay, Handle, &Hints);
			SetSystemHints(Handle, Definition);
			TSharedRef<FX11Window> Window = MakeShared<FX11Window>(*this, Definition, Handle);
			Window->SetTitle(Definition.Title);
			// The list holds weak pointers, so it does not keep alive a window that its owner has
			// dropped.
			Windows.Add(Window);
			XFlush(XDisplay);
			return Window;
		}

		void PumpMessages() override
		{
			// The loop runs until the queue is empty, so events caused by a handler can be
			// delivered in the same call.
			while (XPending(XDisplay) > 0)
			{
				XEvent Event;
				XNextEvent(XDisplay, &Event);
				Dispatch(Event);
			}
		}

		void WaitForEvents(double TimeoutSeconds) override
		{
			XFlush(XDisplay);
			// Events already read into Xlib's queue no longer make the socket readable, so polling
			// without this check could sleep while work is waiting.
			if (XPending(XDisplay) > 0 || TimeoutSeconds <= 0.0)
			{
				return;
			}
			pollfd Fd{ConnectionNumber(XDisplay), POLLIN, 0};
			// The timeout is cut to whole milliseconds: 0.016 seconds waits up to 16 ms, and
			// anything under one millisecond returns at once.
			poll(&Fd, 1, static_cast<int>(TimeoutSeconds * 1000.0));
		}

		void GetDisplayMetrics(FDisplayMetrics& Out) const override
		{
			Out = FDisplayMetrics();
			const int32 Dpi = ReadDpi();
			int Count = 0;
			XRRMonitorInfo* Monitors = XRRGetMonitors(XDisplay, RootWindow(XDisplay, Screen), True, &Count);
			for (int I = 0; I < Count; ++I)
			{
				FMonitorInfo Info;
				char* Name = XGetAtomName(XDisplay, Monitors[I].name);
				Info.Name = FString(Name != nullptr ? Name : "");
				XFree(Name);
				Info.ID = FString::Printf(TEXT("%d"), I);
				Info.NativeWidth = Monitors[I].width;
				Info.NativeHeight = Monitors[I].height;
				Info.DisplayRect = FPlatformRect(Monitors[I].x, Monitors[I].y, Monitors[I].x + Monitors[I].width,
					Monitors[I].y + Monitors[I].height);
				Info.WorkArea = Info.DisplayRect;
				// A lone monitor counts as primary even when RandR does not mark it so.
				Info.bIsPrimary = Monitors[I].primary != 0 || (I == 0 && Count == 1);
				Info.DPI = Dpi;
				Out.MonitorInfo.Add(Info);
			}
			if (Monitors != nullptr)
			{
				XRRFreeMonitors(Monitors);
			}
			const int32 RootWidth = DisplayWidth(XDisplay, Screen);
			const int32 RootHeight = DisplayHeight(XDisplay, Screen);
			// When RandR lists no monitor, the whole screen stands in as one. This keeps the list
			// from being empty, which the access to its first element below depends on.
			if (Out.MonitorInfo.Num() == 0)
			{
				FMonitorInfo Info;
				Info.Name = TEXT("Screen");
				Info.ID = TEXT("0");
				Info.NativeWidth = RootWidth;
				Info.NativeHeight = RootHeight;
				Info.DisplayRect = FPlatformRect(0, 0, RootWidth, RootHeight);
				Info.WorkArea = Info.DisplayRect;
				Info.bIsPrimary = true;
				Info.DPI = Dpi;
				Out.MonitorInfo.Add(Info);
			}
			// The window manager's work area (the desktop without panels and docks), where it
			// publishes one: each monitor's part of it.
			if (const TOptional<FPlatformRect> WorkArea = ReadWorkArea())
			{
				for (FMonitorInfo& Info : Out.MonitorInfo)
				{
					const FPlatformRect& R = Info.DisplayRect;
					// The overlap of monitor and work area. With a monitor at 1920,0 to 3840,1080
					// and a work area of 0,30 to 3840,1080, the part is 1920,30 to 3840,1080. A
					// monitor with no overlap keeps its full rectangle.
					const FPlatformRect Part(FMath::Max(R.Left, WorkArea->Left), FMath::Max(R.Top, WorkArea->Top),
						FMath::Min(R.Right, WorkArea->Right), FMath::Min(R.Bottom, WorkArea->Bottom));
					if (Part.Right > Part.Left && Part.Bottom > Part.Top)
					{
						Info.WorkArea = Part;
					}
				}
			}
			bool bAnyPrimary = false;
			for (const FMonitorInfo& Info : Out.MonitorInfo) bAnyPrimary |= Info.bIsPrimary;
			if (!bAnyPrimary) Out.MonitorInfo[0].bIsPrimary = true;
			// Runs after the work areas are trimmed and a primary is certain, so the primary
			// figures copied here are the final ones.
			for (const FMonitorInfo& Info : Out.MonitorInfo)
			{
				if (Info.bIsPrimary)
				{
					Out.PrimaryDisplayWidth = Info.NativeWidth;
					Out.PrimaryDisplayHeight = Info.NativeHeight;
					Out.PrimaryDisplayWorkAreaRect = Info.WorkArea;
					break;
				}
			}
			Out.VirtualDisplayRect = FPlatformRect(0, 0, RootWidth, RootHeight);
		}

		// An unmapped window of our own owns the clipboard and receives what we ask for;
		// made when the clipboard is first used.
		void EnsureSelectionWindow()
		{
			if (SelectionWindow == 0)
			{
				SelectionWindow = XCreateSimpleWindow(XDisplay, RootWindow(XDisplay, Screen), 0, 0, 1, 1, 0, 0, 0);
			}
		}

		int32 SetClipboardText(const FString& Text) override
		{
			EnsureSelectionWindow();
			// The text stays in this process and is sent when another client asks, in
			// AnswerSelectionRequest.
			OwnedText = Text;
			XSetSelectionOwner(XDisplay, ClipboardAtom, SelectionWindow, CurrentTime);
			// XSetSelectionOwner does not report whether it took effect, so the owner is read back
			// and compared.
			bOwnsClipboard = XGetSelectionOwner(XDisplay, ClipboardAtom) == SelectionWindow;
			XFlush(XDisplay);
			// X gives no code of its own: an ownership that did not take is access denied.
			return bOwnsClipboard ? 0 : BadAccess;
		}

		bool GetClipboardText(FString& OutText) override
		{
			EnsureSelectionWindow();
			const ::Window Owner = XGetSelectionOwner(XDisplay, ClipboardAtom);
			// Our own text is returned directly. Asking through ReadSelection would wait for an
			// answer that only our own event pump can give, and it would time out.
			if (Owner == SelectionWindow && bOwnsClipboard)
			{
				OutText = OwnedText;
				return true;
			}
			if (Owner == 0)
			{
				return false;
			}
			// UTF-8 is tried first because STRING can carry only Latin-1. An owner that never
			// answers costs both waits, about two seconds.
			return ReadSelection(Utf8Atom, true, OutText) || ReadSelection(XA_STRING, false, OutText);
		}

		bool EnumerateMonitors(TArray<FPlatformRect>& OutMonitors) const override
		{
			OutMonitors.Reset();
			int Count = 0;
			XRRMonitorInfo* Monitors = XRRGetMonitors(XDisplay, RootWindow(XDisplay, Screen), True, &Count);
			if (Monitors == nullptr)
			{
				// No list and a count of zero is taken as success with no monitors, not as a
				// failure.
				return Count == 0;
			}
			for (int I = 0; I < Count; ++I)
			{
				OutMonitors.Add(FPlatformRect(Monitors[I].x, Monitors[I].y, Monitors[I].x + Monitors[I].width, Monitors[I].y + Monitors[I].height));
			}
			XRRFreeMonitors(Monitors);
			return true;
		}

		Display* GetDisplay() const { return XDisplay; }
		GC GetGc() const { return Gc; }
		int GetScreen() const { return Screen; }
		// Expired entries go as well as the named one. That matters when Destroy runs from the
		// destructor, where the weak pointer can no longer be pinned and its handle cannot be
		// compared.
		void Forget(::Window Handle)
		{
			Windows.RemoveAll([Handle](const TWeakPtr<FX11Window>& W) {
				TSharedPtr<FX11Window> P = W.Pin();
				return !P.IsValid() || P->GetHandle() == Handle;
			});
		}

	private:
		// _NET_WORKAREA of the first desktop: x, y, width, height.
		TOptional<FPlatformRect> ReadWorkArea() const
		{
			Atom Type = 0;
			int Format = 0;
			unsigned long Count = 0, After = 0;
			unsigned char* Data = nullptr;
			TOptional<FPlatformRect> Result;
			if (XGetWindowProperty(XDisplay, RootWindow(XDisplay, Screen), XInternAtom(XDisplay, "_NET_WORKAREA", False), 0, 4, False,
					XA_CARDINAL, &Type, &Format, &Count, &After, &Data) == Success && Data != nullptr && Format == 32 && Count == 4)
			{
				const long* V = reinterpret_cast<const long*>(Data);
				// The property gives a size, while the rectangle wants edges: 0, 30, 1920, 1050
				// becomes 0, 30 to 1920, 1080. Asking for four items reads just the first
				// desktop's entry.
				Result = FPlatformRect(int32(V[0]), int32(V[1]), int32(V[0] + V[2]), int32(V[1] + V[3]));
			}
			if (Data != nullptr)
			{
				XFree(Data);
			}
			return Result;
		}

		// What X can be told beyond the size: decorations and functions (Motif hints, read by
		// every common window manager), staying above others, opacity (for compositors).
		void SetSystemHints(::Window Handle, const FGenericWindowDefinition& Definition)
		{
			enum : unsigned long
			{
				MwmHintsFunctions = 1 << 0,
				MwmHintsDecorations = 1 << 1,
				MwmFuncResize = 1 << 1,
				MwmFuncMove = 1 << 2,
				MwmFuncMinimize = 1 << 3,
				MwmFuncMaximize = 1 << 4,
				MwmFuncClose = 1 << 5,
				MwmDecorAll = 1 << 0,
			};
			unsigned long Functions = MwmFuncMove;
			if (!Definition.bFixedSize) Functions |= MwmFuncResize;
			if (Definition.bSupportsMinimize) Functions |= MwmFuncMinimize;
			// A fixed-size window loses maximise as well as resize, even when the definition
			// supports maximising.
			if (Definition.bSupportsMaximize && !Definition.bFixedSize) Functions |= MwmFuncMaximize;
			if (Definition.bHasCloseButton) Functions |= MwmFuncClose;
			// flags, functions, decorations, input mode, status
			long Motif[5] = {long(MwmHintsFunctions | MwmHintsDecorations), long(Functions),
				Definition.bHasOSWindowBorder ? long(MwmDecorAll) : 0L, 0L, 0L};
			const Atom MotifAtom = XInternAtom(XDisplay, "_MOTIF_WM_HINTS", False);
			XChangeProperty(XDisplay, Handle, MotifAtom, MotifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(Motif), 5);
			if (Definition.bIsTopmostWindow)
			{
				// The state is written straight into the property because the window is not mapped
				// yet. Changes to a window in use go through the window manager, as in
				// ChangeState.
				Atom AboveState = XInternAtom(XDisplay, "_NET_WM_STATE_ABOVE", False);
				XChangeProperty(XDisplay, Handle, XInternAtom(XDisplay, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
					reinterpret_cast<unsigned char*>(&AboveState), 1);
			}
			if (Definition.bSupportsPerWindowOpacity)
			{
				// Clamping first keeps the product within 32 bits. An opacity of 0.5 becomes
				// 2147483647, and 1.0 becomes the full 0xFFFFFFFF.
				const double Clamped = FMath::Clamp(double(Definition.Opacity), 0.0, 1.0);
				unsigned long Opacity = static_cast<unsigned long>(Clamped * double(0xFFFFFFFFul));
				XChangeProperty(XDisplay, Handle, XInternAtom(XDisplay, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32, PropModeReplace,
					reinterpret_cast<unsigned char*>(&Opacity), 1);
			}
		}

		// Reads the Xft.dpi resource. A missing, non-numeric or non-positive value gives 96, the
		// DPI at which GetDPIScaleAt returns 1.0.
		int32 ReadDpi() const
		{
			const char* Value = XGetDefault(XDisplay, "Xft", "dpi");
			const int32 Dpi = Value != nullptr ? std::atoi(Value) : 0;
			return Dpi > 0 ? Dpi : 96;
		}

		TSharedPtr<FX11Window> Find(::Window Handle) const
		{
			for (const TWeakPtr<FX11Window>& Weak : Windows)
			{
				TSharedPtr<FX11Window> Window = Weak.Pin();
				if (Window.IsValid() && Window->GetHandle() == Handle)
				{
					return Window;
				}
			}
			return nullptr;
		}

		static FPlatformModifierKeys Modifiers(unsigned int State)
		{
			FPlatformModifierKeys Keys;
			Keys.bShift = (State & ShiftMask) != 0;
			Keys.bControl = (State & ControlMask) != 0;
			// Alt is taken to be Mod1.
			Keys.bAlt = (State & Mod1Mask) != 0;
			return Keys;
		}

		// Names the key and not the character, so a and A both give "A" and Shift has to be read
		// from the modifiers. Keys outside the table and the three ranges use X's own keysym name,
		// or an empty string when there is none.
		static FString KeyName(KeySym Sym)
		{
			switch (Sym)
			{
			case XK_BackSpace: return TEXT("BackSpace");
			case XK_Delete: return TEXT("Delete");
			case XK_Left: return TEXT("Left");
			case XK_Right: return TEXT("Right");
			case XK_Up: return TEXT("Up");
			case XK_Down: return TEXT("Down");
			case XK_Home: return TEXT("Home");
			case XK_End: return TEXT("End");
			case XK_Return: return TEXT("Enter");
			case XK_Escape: return TEXT("Escape");
			case XK_Tab: return TEXT("Tab");
			case XK_space: return TEXT("SpaceBar");
			default: break;
			}
			if (Sym >= XK_a && Sym <= XK_z) return FString::Printf(TEXT("%c"), static_cast<TCHAR>('A' + (Sym - XK_a)));
			if (Sym >= XK_A && Sym <= XK_Z) return FString::Printf(TEXT("%c"), static_cast<TCHAR>('A' + (Sym - XK_A)));
			if (Sym >= XK_0 && Sym <= XK_9) return FString::Printf(TEXT("%c"), static_cast<TCHAR>('0' + (Sym - XK_0)));
			const char* Name = XKeysymToString(Sym);
			return FString(Name != nullptr ? Name : "");
		}

		// Asks the clipboard's owner for the text as Target and waits (a second at most)
		// for its answer; UTF-8, or Latin-1 for STRING. Transfers in pieces (INCR) are not
		// taken.
		bool ReadSelection(Atom Target, bool bUtf8, FString& OutText)
		{
			// Clears any leftover from an earlier transfer so that it cannot be mistaken for this
			// answer.
			XDeleteProperty(XDisplay, SelectionWindow, TransferAtom);
			XConvertSelection(XDisplay, ClipboardAtom, Target, TransferAtom, SelectionWindow, CurrentTime);
			XFlush(XDisplay);
			XEvent Notify{};
			bool bAnswered = false;
			for (int32 Attempt = 0; Attempt < 100 && !bAnswered; ++Attempt)
			{
				// Takes only the SelectionNotify for this window out of the queue; other events
				// stay there in order for PumpMessages. Up to 100 tries with a poll of at most 10
				// ms each make up the one-second limit.
				bAnswered = XCheckTypedWindowEvent(XDisplay, SelectionWindow, SelectionNotify, &Notify) != 0;
				if (!bAnswered)
				{
					pollfd Fd{ConnectionNumber(XDisplay), POLLIN, 0};
					poll(&Fd, 1, 10);
				}
			}
			// A reply without a property means that the owner cannot supply this target, which
			// lets GetClipboardText go on to the next one.
			if (!bAnswered || Notify.xselection.property == 0)
			{
				return false;
			}
			Atom Type = 0;
			int Format = 0;
			unsigned long Count = 0, After = 0;
			unsigned char* Data = nullptr;
			bool bRead = false;
			// The length counts 32-bit units, so 1 << 24 allows 64 MiB. True asks the server to
			// delete the property once it has been read.
			if (XGetWindowProperty(XDisplay, SelectionWindow, TransferAtom, 0, 1L << 24, True, AnyPropertyType, &Type, &Format, &Count, &After,
					&Data) == Success && Type != IncrAtom && Format == 8 && Data != nullptr)
			{
				const char* Bytes = reinterpret_cast<const char*>(Data);
				if (bUtf8)
				{
					OutText = FString::FromUTF8(Bytes, static_cast<int32>(Count));
				}
				else
				{
					OutText.Reset();
					// Going through unsigned char keeps bytes above 127 positive: 0xE9 becomes
					// character 233, which is the same letter in Latin-1 and Unicode.
					for (unsigned long I = 0; I < Count; ++I) OutText.AppendChar(TCHAR(static_cast<unsigned char>(Bytes[I])));
				}
				bRead = true;
			}
			if (Data != nullptr)
			{
				XFree(Data);
			}
			return bRead;
		}

		// Another client asks for our clipboard: the target list, UTF-8 text or Latin-1.
		void AnswerSelectionRequest(const XSelectionRequestEvent& Request)
		{
			XEvent Reply{};
			Reply.xselection.type = SelectionNotify;
			Reply.xselection.requestor = Request.requestor;
			Reply.xselection.selection = Request.selection;
			Reply.xselection.target = Request.target;
			Reply.xselection.time = Request.time;
			// Zero means refusal. It is replaced only after the data has been written, so unknown
			// targets, oversized text and a lost clipboard are all refused by default.
			Reply.xselection.property = 0;
			// Obsolete clients name no property: the target stands for it.
			const Atom Property = Request.property != 0 ? Request.property : Request.target;
			// What fits in one request; larger texts would need INCR, which we do not speak.
			const size_t MaxBytes = static_cast<size_t>(XMaxRequestSize(XDisplay)) * 4 - 64;
			if (Request.selection == ClipboardAtom && bOwnsClipboard)
			{
				if (Request.target == TargetsAtom)
				{
					const Atom Targets[] = {TargetsAtom, Utf8Atom, XA_STRING, TextAtom};
					XChangeProperty(XDisplay, Request.requestor, Property, XA_ATOM, 32, PropModeReplace,
						reinterpret_cast<const unsigned char*>(Targets), 4);
					Reply.xselection.property = Property;
				}
				else if (Request.target == Utf8Atom || Request.target == TextAtom || Request.target == XA_STRING)
				{
					const bool bLatin1 = Request.target == XA_STRING;
					std::string Bytes;
					if (bLatin1)
					{
						// Characters beyond Latin-1 become a question mark: 0xE9 passes through
						// unchanged, while the euro sign, 0x20AC, does not.
						for (int32 I = 0; I < OwnedText.Len(); ++I) Bytes.push_back(OwnedText[I] <= 0xFF ? char(OwnedText[I]) : '?');
					}
					else
					{
						Bytes = OwnedText.ToUTF8();
					}
					if (Bytes.size() <= MaxBytes)
					{
						XChangeProperty(XDisplay, Request.requestor, Property, bLatin1 ? XA_STRING : Utf8Atom, 8, PropModeReplace,
							reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<int>(Bytes.size()));
						Reply.xselection.property = Property;
					}
				}
			}
			// The reply goes out even on refusal, or the requester would be left waiting. It
			// follows the property write because it tells the requester that the data is there.
			XSendEvent(XDisplay, Request.requestor, False, 0, &Reply);
			XFlush(XDisplay);
		}

		void Dispatch(XEvent& Event)
		{
			// Clipboard events are handled before the window lookup, since the selection window is
			// not in Windows. They also work with no MessageHandler set.
			if ((SelectionWindow != 0 && Event.xany.window == SelectionWindow) || Event.type == SelectionRequest)
			{
				if (Event.type == SelectionRequest)
				{
					AnswerSelectionRequest(Event.xselectionrequest);
				}
				else if (Event.type == SelectionClear)
				{
					// Another client has taken the clipboard. OwnedText remains, but from here on
					// it is neither returned nor served.
					bOwnsClipboard = false;
				}
				return;
			}
			TSharedPtr<FX11Window> Window = Find(Event.xany.window);
			if (!Window.IsValid() || MessageHandler == nullptr)
			{
				return;
			}
			const TSharedPtr<FGenericWindow> Generic = Window;
			switch (Event.type)
			{
			case ButtonPress:
			case ButtonRelease:
			{
				const FVector2D Position(Event.xbutton.x, Event.xbutton.y);
				const FPlatformModifierKeys Keys = Modifiers(Event.xbutton.state);
				// X reports the wheel as buttons 4 and 5, with a press and a release for each
				// notch. Counting only the press gives one step per notch, positive for button 4.
				if (Event.xbutton.button == Button4 || Event.xbutton.button == Button5)
				{
					if (Event.type == ButtonPress)
					{
						MessageHandler->OnMouseWheel(Generic, Event.xbutton.button == Button4 ? 1.0f : -1.0f, Position, Keys);
					}
					break;
				}
				// Buttons past the first three that are not the wheel still reach the handler, as
				// Invalid.
				const EMouseButtons Button = Event.xbutton.button == Button1 ? EMouseButtons::Left
					: Event.xbutton.button == Button2                   ? EMouseButtons::Middle
					: Event.xbutton.button == Button3                   ? EMouseButtons::Right
																		: EMouseButtons::Invalid;
				if (Event.type == ButtonPress)
					MessageHandler->OnMouseDown(Generic, Button, Position, Keys);
				else
					MessageHandler->OnMouseUp(Generic, Button, Position, Keys);
				break;
			}
			case MotionNotify:
				MessageHandler->OnMouseMove(Generic, FVector2D(Event.xmotion.x, Event.xmotion.y), Modifiers(Event.xmotion.state));
				break;
			case KeyPress:
			case KeyRelease:
			{
				char Buffer[8] = {};
				KeySym Sym = 0;
				const int Length = XLookupString(&Event.xkey, Buffer, sizeof(Buffer), &Sym, nullptr);
				const FString Name = KeyName(Sym);
				if (Event.type == KeyPress)
				{
					// A character is passed only for a single byte that is not a control code.
					// Enter, Tab, Backspace and Ctrl+A (byte 1) give 0, and the handler tells them
					// apart by Name and modifiers.
					const TCHAR Character = Length == 1 && static_cast<unsigned char>(Buffer[0]) >= 32
							&& Buffer[0] != 127
						? static_cast<TCHAR>(static_cast<unsigned char>(Buffer[0]))
						: 0;
					MessageHandler->OnKeyDown(Generic, Name, Character, false, Modifiers(Event.xkey.state));
				}
				else
				{
					MessageHandler->OnKeyUp(Generic, Name, Modifiers(Event.xkey.state));
				}
				break;
			}
			case ConfigureNotify:
			{
				const FIntPoint OldSize = Window->GetSize();
				const FIntPoint OldPosition = Window->GetPosition();
				// This only stores the values. Using ReshapeWindow instead would send the geometry
				// back to the server as a new request.
				Window->SetGeometryFromSystem(Event.xconfigure.x, Event.xconfigure.y, Event.xconfigure.width,
					Event.xconfigure.height);
				if (OldSize != Window->GetSize())
					MessageHandler->OnSizeChanged(Generic, Event.xconfigure.width, Event.xconfigure.height);
				(void)OldPosition;
				// The comparison is with the last reported position, not the old one.
				// MoveWindowTo(50, 60) stores 50,60 at once, so when the event arrives the old and
				// new positions are already equal and the move would go unreported.
				if (Window->LastReportedPosition != Window->GetPosition())
				{
					Window->LastReportedPosition = Window->GetPosition();
					MessageHandler->OnMovedWindow(Generic, Event.xconfigure.x, Event.xconfigure.y);
				}
				break;
			}
			case ClientMessage:
				// The window is not destroyed here; the handler is told of the request, and the
				// window lives on until Destroy.
				if (static_cast<Atom>(Event.xclient.data.l[0]) == DeleteAtom)
				{
					MessageHandler->OnWindowClose(Generic);
				}
				break;
			case FocusIn:
			case FocusOut:
				MessageHandler->OnWindowActivationChanged(Generic, Event.type == FocusIn);
				break;
			default:
				break;
			}
		}

		Display* XDisplay;
		int Screen = 0;
		Atom DeleteAtom = 0;
		GC Gc;
		::Window SelectionWindow = 0;
		Atom ClipboardAtom = 0, Utf8Atom = 0, TargetsAtom = 0, TextAtom = 0, IncrAtom = 0, TransferAtom = 0;
		FString OwnedText;
		bool bOwnsClipboard = false;
		// Find searches this list by handle, and Forget removes entries from it.
		TArray<TWeakPtr<FX11Window>> Windows;
	};

	void FX11Window::ReshapeWindow(int32 InX, int32 InY, int32 InWidth, int32 InHeight)
	{
		// The base call comes first because it raises width and height to at least 1, and the
		// request below sends those stored values. X rejects a size of zero with an error.
		FGenericWindow::ReshapeWindow(InX, InY, InWidth, InHeight);
		if (!bDestroyed)
		{
			XMoveResizeWindow(App.GetDisplay(), Handle, X, Y, Width, Height);
			XFlush(App.GetDisplay());
		}
	}

	void FX11Window::MoveWindowTo(int32 InX, int32 InY)
	{
		FGenericWindow::MoveWindowTo(InX, InY);
		if (!bDestroyed)
		{
			XMoveWindow(App.GetDisplay(), Handle, X, Y);
			XFlush(App.GetDisplay());
		}
	}

	void FX11Window::Show()
	{
		FGenericWindow::Show();
		if (!bDestroyed)
		{
			XMapRaised(App.GetDisplay(), Handle);
			// Without a window manager the map keeps the position; with one, say it again.
			XMoveWindow(App.GetDisplay(), Handle, X, Y);
			// XSync waits until the server has processed the map and the move, where a flush would
			// only send them.
			XSync(App.GetDisplay(), False);
		}
	}

	void FX11Window::Hide()
	{
		FGenericWindow::Hide();
		if (!bDestroyed)
		{
			XUnmapWindow(App.GetDisplay(), Handle);
			XFlush(App.GetDisplay());
		}
	}

	void FX11Window::BringToFront(bool bForce)
	{
		if (!bDestroyed)
		{
			XRaiseWindow(App.GetDisplay(), Handle);
			if (bForce)
			{
				HACK_ForceToFront();
			}
			XFlush(App.GetDisplay());
		}
	}

	void FX11Window::HACK_ForceToFront()
	{
		if (bDestroyed)
		{
			return;
		}
		Display* D = App.GetDisplay();
		// Ask the window manager to activate it (source 2: a pager, which it obeys); without
		// one, raise and focus it ourselves.
		XEvent Event{};
		Event.xclient.type = ClientMessage;
		Event.xclient.window = Handle;
		Event.xclient.message_type = XInternAtom(D, "_NET_ACTIVE_WINDOW", False);
		Event.xclient.format = 32;
		Event.xclient.data.l[0] = 2;
		Event.xclient.data.l[1] = CurrentTime;
		// Sent to the root window with the substructure masks, because that is where a window
		// manager listens for such requests.
		XSendEvent(D, RootWindow(D, App.GetScreen()), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
		XRaiseWindow(D, Handle);
		// Focusing a window that is not viewable is an X error, which ends the program.
		XWindowAttributes Attributes{};
		if (XGetWindowAttributes(D, Handle, &Attributes) != 0 && Attributes.map_state == IsViewable)
		{
			XSetInputFocus(D, Handle, RevertToParent, CurrentTime);
		}
		XFlush(D);
	}

	// Both states travel in one message, so maximising in the two directions is a single change.
	// This is a request: without a window manager nothing acts on it. The 1 in the fourth slot
	// marks the sender as an ordinary application.
	void FX11Window::ChangeState(long Action, const char* First, const char* Second)
	{
		Display* D = App.GetDisplay();
		XEvent Event{};
		Event.xclient.type = ClientMessage;
		Event.xclient.window = Handle;
		Event.xclient.message_type = XInternAtom(D, "_NET_WM_STATE", False);
		Event.xclient.format = 32;
		Event.xclient.data.l[0] = Action;
		Event.xclient.data.l[1] = static_cast<long>(XInternAtom(D, First, False));
		Event.xclient.data.l[2] = Second != nullptr ? static_cast<long>(XInternAtom(D, Second, False)) : 0;
		Event.xclient.data.l[3] = 1;
		XSendEvent(D, RootWindow(D, App.GetScreen()), False, SubstructureRedirectMask | SubstructureNotifyMask, &Event);
		XFlush(D);
	}

	// The result is whatever Use returns, or false when the property is absent or not made of
	// 32-bit items. Use must copy what it needs, since the data is freed as soon as it returns.
	// Length counts 32-bit items.
	template <typename FUse>
	bool FX11Window::ReadProperty(const char* Name, Atom Type, long Length, FUse Use) const
	{
		Display* D = App.GetDisplay();
		Atom ActualType = 0;
		int Format = 0;
		unsigned long Count = 0, After = 0;
		unsigned char* Data = nullptr;
		bool bRead = false;
		if (XGetWindowProperty(D, Handle, XInternAtom(D, Name, False), 0, Length, False, Type, &ActualType, &Format, &Count, &After, &Data)
				== Success && Data != nullptr && Format == 32)
		{
			// Format 32 arrives as longs whatever their size.
			bRead = Use(reinterpret_cast<const long*>(Data), Count);
		}
		if (Data != nullptr)
		{
			XFree(Data);
		}
		return bRead;
	}

	bool FX11Window::HasState(const char* State) const
	{
		const long Wanted = static_cast<long>(XInternAtom(App.GetDisplay(), State, False));
		return ReadProperty("_NET_WM_STATE", XA_ATOM, 64, [Wanted](const long* Atoms, unsigned long Count) {
			for (unsigned long I = 0; I < Count; ++I)
			{
				if (Atoms[I] == Wanted) return true;
			}
			return false;
		});
	}

	bool FX11Window::GetFrameExtents(long Extents[4]) const
	{
		return ReadProperty("_NET_FRAME_EXTENTS", XA_CARDINAL, 4, [Extents](const long* Values, unsigned long Count) {
			// Extents is written only when all four values are present, so the zeros set by the
			// callers survive a failed read.
			if (Count != 4) return false;
			for (int I = 0; I < 4; ++I) Extents[I] = Values[I];
			return true;
		});
	}

	void FX11Window::Maximize()
	{
		FGenericWindow::Maximize();
		if (!bDestroyed) ChangeState(1, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
	}

	void FX11Window::Minimize()
	{
		FGenericWindow::Minimize();
		if (!bDestroyed)
		{
			XIconifyWindow(App.GetDisplay(), Handle, App.GetScreen());
			XFlush(App.GetDisplay());
		}
	}

	void FX11Window::Restore()
	{
		FGenericWindow::Restore();
		if (!bDestroyed)
		{
			// Two steps for two states: the message removes maximisation, and mapping the window
			// brings it back from being iconified.
			ChangeState(0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
			XMapRaised(App.GetDisplay(), Handle);
			XFlush(App.GetDisplay());
		}
	}

	// What the window manager says: without one nothing is maximised or minimised.
	bool FX11Window::IsMaximized() const
	{
		// The flag that Maximize records is not consulted here. A window maximised in one
		// direction only does not count.
		return !bDestroyed && HasState("_NET_WM_STATE_MAXIMIZED_VERT") && HasState("_NET_WM_STATE_MAXIMIZED_HORZ");
	}

	bool FX11Window::IsMinimized() const
	{
		return !bDestroyed && HasState("_NET_WM_STATE_HIDDEN");
	}

	void FX11Window::SetWindowMode(EWindowMode::Type InMode)
	{
		FGenericWindow::SetWindowMode(InMode);
		// Every mode other than Windowed asks for the same full-screen state.
		if (!bDestroyed) ChangeState(InMode == EWindowMode::Windowed ? 0 : 1, "_NET_WM_STATE_FULLSCREEN");
	}

	int32 FX11Window::GetWindowBorderSize() const
	{
		long Extents[4] = {};
		// The left extent stands for the border width; with no published frame the border is 0.
		return !bDestroyed && GetFrameExtents(Extents) ? static_cast<int32>(Extents[0]) : 0;
	}

	int32 FX11Window::GetWindowTitleBarSize() const
	{
		long Extents[4] = {};
		// The top extent includes the border, so the left one is taken off: extents of 4, 4, 28, 4
		// give a title bar of 24. The result does not go below zero.
		return !bDestroyed && GetFrameExtents(Extents) ? static_cast<int32>(FMath::Max(0L, Extents[2] - Extents[0])) : 0;
	}

	void FX11Window::SetTitle(const FString& Title)
	{
		FGenericWindow::SetTitle(Title);
		if (!bDestroyed)
		{
			XStoreName(App.GetDisplay(), Handle, TCHAR_TO_UTF8(*Title));
		}
	}

	void FX11Window::Destroy()
	{
		if (!bDestroyed)
		{
			// Forgetting the window first means that events still queued for this handle find no
			// window and are dropped. The base call comes last because it sets bDestroyed, which
			// would skip this block.
			App.Forget(Handle);
			XDestroyWindow(App.GetDisplay(), Handle);
			XFlush(App.GetDisplay());
		}
		FGenericWindow::Destroy();
	}

	// Pixels must hold at least InWidth * InHeight colours, stored row by row without gaps.
	// Screens with a depth below 24 show nothing, as the pixel layout would not match.
	void FX11Window::Present(const FColor* Pixels, int32 InWidth, int32 InHeight)
	{
		FGenericWindow::Present(Pixels, InWidth, InHeight);
		Display* D = App.GetDisplay();
		if (bDestroyed || InWidth <= 0 || InHeight <= 0 || DefaultDepth(D, App.GetScreen()) < 24)
		{
			return;
		}
		// A 24-bit TrueColor pixel in a 32-bit word is B, G, R, X in memory: FColor's order.
		Frame.resize(static_cast<size_t>(InWidth) * InHeight);
		std::memcpy(Frame.data(), Pixels, Frame.size() * sizeof(uint32));
		XImage* Image = XCreateImage(D, DefaultVisual(D, App.GetScreen()), DefaultDepth(D, App.GetScreen()), ZPixmap, 0,
			reinterpret_cast<char*>(Frame.data()), InWidth, InHeight, 32, InWidth * 4);
		if (Image == nullptr)
		{
			return;
		}
		XPutImage(D, Handle, App.GetGc(), Image, 0, 0, 0, 0, InWidth, InHeight);
		// XDestroyImage frees the image's data pointer, but that memory belongs to Frame, so it is
		// detached first. XPutImage has already taken its copy.
		Image->data = nullptr;
		XDestroyImage(Image);
		XFlush(D);
	}
}

TUniquePtr<FGenericApplication> FPlatformApplication::MakeX11(const FString& DisplayName)
{
	// An empty name becomes null, which makes Xlib use the DISPLAY environment variable.
	Display* D = XOpenDisplay(DisplayName.IsEmpty() ? nullptr : TCHAR_TO_UTF8(*DisplayName));
	if (D == nullptr)
	{
		return nullptr;
	}
	// From here the application owns the connection and closes it in its destructor.
	return TUniquePtr<FGenericApplication>(new FX11Application(D));
}
