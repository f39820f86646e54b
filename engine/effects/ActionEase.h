#pragma once

#include "effects/ActionInterval.h"

namespace tessera {

// Runs an inner interval action over the same duration, handing it the
// normalised time through an easing curve. The curved time is not clamped:
// back and elastic curves make the inner action overshoot. The inner action
// is started and stopped with this one but never stepped, so only its update
// is driven; this action ends by its own elapsed time.
class ActionEase : public ActionInterval
{
public:
    ActionEase() = default;

    virtual ActionInterval* getInnerAction() { return _inner; }

    // The bases have neither: only the curve classes make copies and reverses.
    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    // Logs and does not start without a node or an inner action.
    void startWithTarget(Node* target) override;
    void stop() override;
    // The identity curve.
    void update(float time) override;
    bool holdsAction(const Action* action) const override { return holds(_inner, action); }

    // False for a null action (no log line); takes the action's duration and
    // retains the action.
    bool initWithAction(ActionInterval* action);

protected:
    ~ActionEase() override;

    ActionInterval* _inner = nullptr;
};

// An ease action with a rate, the exponent of the power curves.
class EaseRateAction : public ActionEase
{
public:
    EaseRateAction() = default;

    // A wrapper whose curve is the identity; null for a null action.
    static EaseRateAction* create(ActionInterval* action, float rate);

    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

    bool initWithAction(ActionInterval* action, float rate);

protected:
    ~EaseRateAction() override = default;

    float _rate = 0.0f;
};

// An ease action with the period of the elastic curves.
class EaseElastic : public ActionEase
{
public:
    EaseElastic() = default;

    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

    bool initWithAction(ActionInterval* action, float period = 0.3f);

protected:
    ~EaseElastic() override = default;

    float _period = 0.0f;
};

// The ease classes that differ only in their curve: `create` (null for a
// null action), a clone of the same class, and a reverse around the inner
// action's reverse (null when the inner action has none).
// The type scripts know the bounce curves' family by; no curve of its own
// (the bounce curve classes derive from ActionEase directly).
class EaseBounce : public ActionEase
{
public:
    EaseBounce() = default;

protected:
    ~EaseBounce() override = default;
};

#define TS_EASE_CURVE_CLASS(NAME)                                                                                      \
    class NAME : public ActionEase                                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        NAME() = default;                                                                                              \
        static NAME* create(ActionInterval* action);                                                                   \
        void update(float time) override;                                                                              \
        NAME* clone() const override;                                                                                  \
        ActionEase* reverse() const override;                                                                          \
                                                                                                                       \
    protected:                                                                                                         \
        ~NAME() override = default;                                                                                    \
    };

TS_EASE_CURVE_CLASS(EaseExponentialIn)
TS_EASE_CURVE_CLASS(EaseExponentialOut)
TS_EASE_CURVE_CLASS(EaseExponentialInOut)
TS_EASE_CURVE_CLASS(EaseSineIn)
TS_EASE_CURVE_CLASS(EaseSineOut)
TS_EASE_CURVE_CLASS(EaseSineInOut)
TS_EASE_CURVE_CLASS(EaseBounceIn)
TS_EASE_CURVE_CLASS(EaseBounceOut)
TS_EASE_CURVE_CLASS(EaseBounceInOut)
TS_EASE_CURVE_CLASS(EaseBackIn)
TS_EASE_CURVE_CLASS(EaseBackOut)
TS_EASE_CURVE_CLASS(EaseBackInOut)
// The reverses of the quadratic, quartic, quintic, circle and cubic classes
// keep the direction of their curve: an ease-in stays an ease-in.
TS_EASE_CURVE_CLASS(EaseQuadraticActionIn)
TS_EASE_CURVE_CLASS(EaseQuadraticActionOut)
TS_EASE_CURVE_CLASS(EaseQuadraticActionInOut)
TS_EASE_CURVE_CLASS(EaseQuarticActionIn)
TS_EASE_CURVE_CLASS(EaseQuarticActionOut)
TS_EASE_CURVE_CLASS(EaseQuarticActionInOut)
TS_EASE_CURVE_CLASS(EaseQuinticActionIn)
TS_EASE_CURVE_CLASS(EaseQuinticActionOut)
TS_EASE_CURVE_CLASS(EaseQuinticActionInOut)
TS_EASE_CURVE_CLASS(EaseCircleActionIn)
TS_EASE_CURVE_CLASS(EaseCircleActionOut)
TS_EASE_CURVE_CLASS(EaseCircleActionInOut)
TS_EASE_CURVE_CLASS(EaseCubicActionIn)
TS_EASE_CURVE_CLASS(EaseCubicActionOut)
TS_EASE_CURVE_CLASS(EaseCubicActionInOut)

#undef TS_EASE_CURVE_CLASS

// The power curves; each reverses into its own class with the rate 1 / rate.
#define TS_EASE_RATE_CLASS(NAME)                                                                                       \
    class NAME : public EaseRateAction                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        NAME() = default;                                                                                              \
        static NAME* create(ActionInterval* action, float rate);                                                       \
        void update(float time) override;                                                                              \
        NAME* clone() const override;                                                                                  \
        NAME* reverse() const override;                                                                                \
                                                                                                                       \
    protected:                                                                                                         \
        ~NAME() override = default;                                                                                    \
    };

TS_EASE_RATE_CLASS(EaseIn)
TS_EASE_RATE_CLASS(EaseOut)
TS_EASE_RATE_CLASS(EaseInOut)

#undef TS_EASE_RATE_CLASS

// The elastic curves; In and Out reverse into each other with the same period.
#define TS_EASE_ELASTIC_CLASS(NAME)                                                                                    \
    class NAME : public EaseElastic                                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        NAME() = default;                                                                                              \
        static NAME* create(ActionInterval* action, float period = 0.3f);                                              \
        void update(float time) override;                                                                              \
        NAME* clone() const override;                                                                                  \
        EaseElastic* reverse() const override;                                                                         \
                                                                                                                       \
    protected:                                                                                                         \
        ~NAME() override = default;                                                                                    \
    };

TS_EASE_ELASTIC_CLASS(EaseElasticIn)
TS_EASE_ELASTIC_CLASS(EaseElasticOut)
TS_EASE_ELASTIC_CLASS(EaseElasticInOut)

#undef TS_EASE_ELASTIC_CLASS

// A cubic Bezier curve of the time through four control values, all 0 until
// setBezierParamer sets them; the reverse takes them in the opposite order.
class EaseBezierAction : public ActionEase
{
public:
    EaseBezierAction() = default;

    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    void update(float time) override;
    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;

protected:
    ~EaseBezierAction() override = default;

    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

} // namespace tessera
