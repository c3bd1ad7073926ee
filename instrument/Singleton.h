#pragma once

namespace Qel
{

// Process-wide single instance of T, made with T's default constructor by the first caller of
// Instance and never destroyed. Creation is thread-safe: of several threads that ask first at
// the same time, exactly one makes the instance and the others wait for it.
//
//     class Device : public Qel::CSingleton<Device, Device> { friend class Qel::CSingleton<Device, Device>; ... };
//     Device* device = Device::Instance();
template <typename T, typename Tag = T>
class CSingleton
{
public:
    static T* Instance()
    {
        static T* const instance = new T(); // initialisation of a local static runs once
        return instance;
    }

protected:
    CSingleton() = default;
    ~CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;
};

} // namespace Qel
