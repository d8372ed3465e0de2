#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"

class FTextureResource;
class FVideoGrabber;

// The mirror pass, on the render thread: every target pixel is the camera texture at the
// horizontally mirrored coordinate (1 - u, v), sampled at texel centres (for equal sizes,
// out(x, y) = in(w - 1 - x, y)). Holds the grabber's lock shared; nothing without a target.
// The GPU form of this pass is the shipped shader (Shaders/Private/WebCameraMirrorShader.usf),
// which nothing here compiles.
void DrawMirrorTexture(FTextureResource* Target, const FTextureResource* Camera, FRWLock& Lock);

// SaveAsImage of the component and of the widget.
bool WebCameraSaveAsImage(const TSharedPtr<FVideoGrabber>& Grabber, const FString& FileName);
