#pragma once

#include <string>

namespace ZephyrunNet
{
	// A default route (IPv4 or IPv6, not a reject route) through an interface that is
	// up, read from the route tables under ProcNet and the interface flags under
	// SysClassNet. No server is contacted.
	bool HasDefaultRoute(const std::string& ProcNet = "/proc/net", const std::string& SysClassNet = "/sys/class/net");
}
