#pragma once

#include "core/Clonable.h"
#include "core/Ref.h"

namespace tessera {

class DataVisitor;

// Reference-counted boxes of one value each, for the legacy containers (the
// script host returns multiple results as an __Array of them).

class __Bool : public Ref, public Clonable
{
public:
    explicit __Bool(bool v) : _value(v) {}
    // Autoreleased; null when allocation fails.
    static __Bool* create(bool v);
    bool getValue() const { return _value; }
    virtual void acceptVisitor(DataVisitor& visitor);
    __Bool* clone() const override;

private:
    bool _value;
};

class __Integer : public Ref, public Clonable
{
public:
    explicit __Integer(int v) : _value(v) {}
    // Autoreleased; null when allocation fails.
    static __Integer* create(int v);
    int getValue() const { return _value; }
    virtual void acceptVisitor(DataVisitor& visitor);
    __Integer* clone() const override;

private:
    int _value;
};

class __Float : public Ref, public Clonable
{
public:
    explicit __Float(float v) : _value(v) {}
    // Autoreleased; null when allocation fails.
    static __Float* create(float v);
    float getValue() const { return _value; }
    virtual void acceptVisitor(DataVisitor& visitor);
    __Float* clone() const override;

private:
    float _value;
};

class __Double : public Ref, public Clonable
{
public:
    explicit __Double(double v) : _value(v) {}
    // Autoreleased; null when allocation fails.
    static __Double* create(double v);
    double getValue() const { return _value; }
    virtual void acceptVisitor(DataVisitor& visitor);
    __Double* clone() const override;

private:
    double _value;
};

} // namespace tessera
